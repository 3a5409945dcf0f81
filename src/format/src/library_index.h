// Inside the library reader: the files of a library folder, the symbols of
// an indexed library read on first use, and the index itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vostrel/format/library.h"

namespace vostrel::format {

struct LibraryFile {
  std::string name;  // file name inside the folder
  std::string text;
};

// The whole of a file, read in one piece (the book's text is read at every
// start: no copies through a growing buffer). False when it cannot be read.
bool readWholeFile(const std::filesystem::path& file, std::string& out);

// The *.json files of `dir`, sorted by name; null when `dir` is no folder.
std::optional<std::vector<LibraryFile>> readLibraryFiles(const std::string& dir,
                                                         std::vector<LoadError>& errors,
                                                         const LibraryFileReader& read = {});

// Parses and checks every file (errors already met are kept in front).
LoadResult loadLibraryFiles(const std::string& dir, const std::vector<LibraryFile>& files,
                            std::vector<LoadError> errors);

// Reads the JSON object text of one symbol.
bool parseSymbolText(std::string_view text, const std::string& name, const std::string& file,
                     SymbolDef& out, std::vector<LoadError>& errors);

struct LazySymbols {
  struct Place {
    size_t file = 0;  // index into `files`
    size_t offset = 0;
    size_t length = 0;
  };
  // The file that completes a library loaded from its first part alone
  // (its index has a "rest" line): what it must be to belong to it.
  struct Rest {
    std::string name;
    size_t size = 0;
    std::uint64_t hash = 0;
  };
  std::vector<LibraryFile> files;
  std::unordered_map<std::string, Place> places;  // names() sorts them
  std::optional<Rest> rest;                       // until the rest has been added
  // Symbols the first part names that are in the rest: there before it came.
  std::unordered_set<std::string> later;
  // Asked, once, to add the rest when a name not placed here is looked up
  // before it came (the name may be in it).
  std::function<void()> wantRest;

  // Reads the symbol at its place the first time; null when it is not there.
  const SymbolDef* find(const std::string& name);
  // Whether a symbol of that name is placed here, read or not.
  bool contains(const std::string& name);
  // Asks for the rest when it has not come yet.
  void needRest();

 private:
  std::map<std::string, SymbolDef> read_;
};

// The library of `files` when `dir` holds an index that matches them.
std::shared_ptr<const Library> libraryFromIndex(const std::string& dir,
                                                std::vector<LibraryFile>& files,
                                                const LibraryFileReader& read = {});

// A 64-bit hash of the bytes (FNV-1a's constants, taken eight bytes a step).
std::uint64_t contentHash(std::string_view bytes);

}  // namespace vostrel::format
