// The index of a library folder, written by the build once the whole library
// has passed its checks: for each file its size and hash, for each symbol
// where its JSON object lies in its file. A later load that finds the same
// files needs neither a parse of every symbol nor the checks again, and
// reads a symbol only when it is first asked for.
//
//   vostrel library index 2
//   frameRate 30
//   file SIZE HASH NAME           (one line a file, in load order)
//   symbol FILE OFFSET LENGTH NAME (FILE counts the file lines from 0)
//   rest SIZE HASH NAME           (a first part's index: the file that completes it)
//   later NAME                    (a symbol the first part names, in the rest)
//
// A first part (the symbols a host needs to start, split from the whole
// library by the site packager) is indexed as its own file with a rest
// line; the rest is the whole library's file, added once it has come.
#include "library_index.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vostrel::format {

namespace {

using nlohmann::json;

constexpr std::string_view kHeader = "vostrel library index 2";

// Splits `line` into `n` words and the rest of the line (a name may hold
// spaces); false when it has fewer words.
bool splitWords(std::string_view line, size_t n, std::vector<std::string_view>& words,
                std::string_view& rest) {
  words.clear();
  for (size_t i = 0; i < n; ++i) {
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return false;
    words.push_back(line.substr(0, space));
    line.remove_prefix(space + 1);
  }
  rest = line;
  return true;
}

template <typename T>
bool number(std::string_view word, T& out, int base = 10) {
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out, base);
  return ec == std::errc() && end == word.data() + word.size();
}

bool decimal(std::string_view word, double& out) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
  // This libc++ (emscripten's) has no floating-point from_chars; strtod reads
  // the same numbers once signs, spaces and words are turned away.
  if (word.empty() || !(std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-'))
    return false;
  const std::string text(word);
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(out);
#else
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && end == word.data() + word.size();
#endif
}

// An input iterator over text that tells how far the JSON reader has read,
// so that the reader's events can be placed in the text.
struct CountingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  const char* at = nullptr;
  const char** readTo = nullptr;  // shared by the copies: one past the last character read
  reference operator*() const { return *at; }
  CountingIterator& operator++() {
    ++at;
    if (readTo) *readTo = at;
    return *this;
  }
  bool operator==(const CountingIterator& o) const { return at == o.at; }
  bool operator!=(const CountingIterator& o) const { return at != o.at; }
};

// Finds where each value of the top-level "symbols" object lies. An object
// is reported when its closing brace has been read, so begin and end are the
// read positions just after "{" and just after "}".
struct SymbolSpans : nlohmann::json_sax<json> {
  const char* base = nullptr;
  const char* const* readTo = nullptr;
  int depth = 0;
  bool inSymbols = false;
  std::string lastKey;
  std::string current;
  size_t begin = 0;
  std::vector<std::tuple<std::string, size_t, size_t>> spans;  // name, offset, length

  size_t pos() const { return static_cast<size_t>(*readTo - base); }
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    ++depth;
    if (depth == 2 && lastKey == "symbols") inSymbols = true;
    if (depth == 3 && inSymbols) {
      current = lastKey;
      begin = pos() - 1;
    }
    return true;
  }
  bool key(string_t& k) override {
    lastKey = k;
    return true;
  }
  bool end_object() override {
    if (depth == 3 && inSymbols) spans.emplace_back(current, begin, pos() - begin);
    if (depth == 2) inSymbols = false;
    --depth;
    return true;
  }
  bool start_array(std::size_t) override {
    ++depth;
    return true;
  }
  bool end_array() override {
    --depth;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

}  // namespace

std::uint64_t contentHash(std::string_view bytes) {
  // Eight bytes a step: the book's text is read through this at every start.
  constexpr std::uint64_t kPrime = 0x100000001b3ull;
  auto step = [](std::uint64_t h, std::uint64_t word) {
    // The rotation carries each word's high bits down, which multiplying
    // alone never does.
    return ((h << 23 | h >> 41) ^ word) * kPrime;
  };
  std::uint64_t h = 0xcbf29ce484222325ull ^ bytes.size();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if constexpr (std::endian::native == std::endian::big) {  // read as little-endian everywhere
      std::uint64_t swapped = 0;
      for (int b = 0; b < 8; ++b) swapped = swapped << 8 | (word >> (8 * b) & 0xFF);
      word = swapped;
    }
    h = step(h, word);
  }
  for (; i < bytes.size(); ++i) h = step(h, p[i]);
  return step(h, 0);
}

void LazySymbols::needRest() {
  if (!rest || !wantRest) return;
  auto want = std::move(wantRest);
  wantRest = nullptr;
  want();
}

const SymbolDef* LazySymbols::find(const std::string& name) {
  if (auto it = read_.find(name); it != read_.end()) return &it->second;
  auto place = places.find(name);
  if (place == places.end() && rest) {
    needRest();
    place = places.find(name);
  }
  if (place == places.end()) return nullptr;
  const Place& p = place->second;
  const LibraryFile& file = files[p.file];
  SymbolDef def;
  std::vector<LoadError> errors;
  // The index matched these bytes, which passed every check when it was
  // written; a symbol that does not read now is reported and left out.
  if (!parseSymbolText(std::string_view(file.text).substr(p.offset, p.length), name, file.name, def,
                       errors)) {
    for (const auto& e : errors) std::fprintf(stderr, "vostrel: library: %s\n", e.str().c_str());
    places.erase(place);
    return nullptr;
  }
  return &read_.emplace(name, std::move(def)).first->second;
}

bool LazySymbols::contains(const std::string& name) {
  if (read_.contains(name) || places.contains(name)) return true;
  if (rest && later.contains(name)) return true;
  if (!rest) return false;
  needRest();
  return places.contains(name);
}

namespace {

using Placed = std::vector<std::pair<std::string, LazySymbols::Place>>;

// Reads an index's text against `files` (which must be the files it names,
// in its order): the frame rate, where each symbol lies (file numbers
// counted from `firstFile`) and the rest it names. False when it does not
// match them or cannot be read.
bool readIndex(std::string_view text, const std::vector<LibraryFile>& files, size_t firstFile,
               double& frameRate, Placed& placed, std::optional<LazySymbols::Rest>& rest,
               std::unordered_set<std::string>* later = nullptr) {
  std::string_view left(text);
  auto nextLine = [&](std::string_view& line) {
    if (left.empty()) return false;
    const size_t end = left.find('\n');
    line = left.substr(0, end);
    left.remove_prefix(end == std::string_view::npos ? left.size() : end + 1);
    return true;
  };
  std::string_view line, name;
  std::vector<std::string_view> words;
  if (!nextLine(line) || line != kHeader) return false;
  if (!nextLine(line) || !splitWords(line, 1, words, name) || words[0] != "frameRate" ||
      !decimal(name, frameRate))
    return false;
  placed.reserve(static_cast<size_t>(std::count(left.begin(), left.end(), '\n')));
  size_t fileLines = 0;
  while (nextLine(line)) {
    if (line.starts_with("file ")) {
      size_t size = 0;
      std::uint64_t hash = 0;
      if (!splitWords(line, 3, words, name) || !number(words[1], size) ||
          !number(words[2], hash, 16) || fileLines >= files.size())
        return false;
      const LibraryFile& f = files[fileLines++];
      if (f.name != name || f.text.size() != size || contentHash(f.text) != hash) return false;
    } else if (line.starts_with("symbol ")) {
      LazySymbols::Place p;
      if (!splitWords(line, 4, words, name) || !number(words[1], p.file) ||
          !number(words[2], p.offset) || !number(words[3], p.length) || p.file >= fileLines ||
          p.offset > files[p.file].text.size() || p.length > files[p.file].text.size() - p.offset)
        return false;
      p.file += firstFile;
      placed.emplace_back(std::string(name), p);
    } else if (line.starts_with("rest ")) {
      // The library goes on in a file that comes later (a host that starts
      // from the first part alone), known by its size and hash.
      LazySymbols::Rest r;
      if (rest || !splitWords(line, 3, words, name) || !number(words[1], r.size) ||
          !number(words[2], r.hash, 16) || name.empty())
        return false;
      r.name = std::string(name);
      rest = std::move(r);
    } else if (line.starts_with("later ")) {
      if (!later || line.size() == 6) return false;
      later->emplace(line.substr(6));
    } else {
      return false;
    }
  }
  return fileLines == files.size();  // no file the index does not know
}

// Where each value of the top-level "symbols" object of `text` lies.
bool symbolSpans(const std::string& text,
                 std::vector<std::tuple<std::string, size_t, size_t>>& out) {
  const char* readTo = text.data();
  SymbolSpans spans;
  spans.base = text.data();
  spans.readTo = &readTo;
  CountingIterator first{text.data(), &readTo};
  CountingIterator last{text.data() + text.size(), nullptr};
  if (!json::sax_parse(first, last, &spans)) return false;
  out = std::move(spans.spans);
  return true;
}

}  // namespace

std::shared_ptr<const Library> libraryFromIndex(const std::string& dir,
                                                std::vector<LibraryFile>& files,
                                                const LibraryFileReader& read) {
  std::string text;
  const auto indexPath = std::filesystem::path(dir) / kLibraryIndexFile;
  if (read) {
    auto got = read(indexPath, nullptr);
    if (!got) return nullptr;
    text = std::move(*got);
  } else if (!readWholeFile(indexPath, text)) {
    return nullptr;
  }
  auto lib = std::make_shared<Library>();
  lib->dir = dir;
  auto lazy = std::make_shared<LazySymbols>();
  Placed placed;
  if (!readIndex(text, files, 0, lib->frameRate, placed, lazy->rest, &lazy->later) ||
      (!lazy->later.empty() && !lazy->rest))
    return nullptr;
  lazy->places.reserve(placed.size());
  for (auto& [name, p] : placed) lazy->places.emplace(std::move(name), p);
  lazy->files = std::move(files);
  lib->lazy = std::move(lazy);
  return lib;
}

bool libraryComplete(const Library& lib) { return !lib.lazy || !lib.lazy->rest; }

void whenRestWanted(const Library& lib, std::function<void()> ask) {
  if (lib.lazy && lib.lazy->rest) lib.lazy->wantRest = std::move(ask);
}

bool addLibraryRest(const Library& lib, std::string text, std::string_view index,
                    std::string* error) {
  LazySymbols* lazy = lib.lazy.get();
  if (!lazy || !lazy->rest) return true;  // whole already
  const LazySymbols::Rest& want = *lazy->rest;
  auto fail = [&](std::string message) {
    if (error) *error = want.name + ": " + std::move(message);
    return false;
  };
  if (text.size() != want.size || contentHash(text) != want.hash)
    return fail("not the file the library's first part was made with (" +
                std::to_string(text.size()) + " bytes, not " + std::to_string(want.size) +
                ", or other content)");
  std::vector<LibraryFile> one;
  one.push_back({want.name, std::move(text)});
  const size_t fileNo = lazy->files.size();
  Placed placed;
  double frameRate = 0;
  std::optional<LazySymbols::Rest> further;
  // Its own index places its symbols at once; without one that matches, the
  // file is scanned for them (its bytes are those the first part names,
  // which passed every check when the library was split).
  if (index.empty() || !readIndex(index, one, fileNo, frameRate, placed, further) || further) {
    placed.clear();
    std::vector<std::tuple<std::string, size_t, size_t>> spans;
    if (!symbolSpans(one[0].text, spans)) return fail("cannot be read as a library file");
    for (auto& [name, offset, length] : spans)
      placed.emplace_back(std::move(name), LazySymbols::Place{fileNo, offset, length});
  }
  lazy->files.push_back(std::move(one[0]));
  lazy->places.reserve(lazy->places.size() + placed.size());
  // The first part's symbols keep their places (their text is the same).
  for (auto& [name, p] : placed) lazy->places.try_emplace(std::move(name), p);
  lazy->rest.reset();
  lazy->later.clear();
  lazy->wantRest = nullptr;
  return true;
}

bool writeLibraryIndex(const std::string& dir, std::string* error) {
  namespace fs = std::filesystem;
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  std::vector<LoadError> errors;
  auto files = readLibraryFiles(dir, errors);
  const fs::path indexPath = fs::path(dir) / kLibraryIndexFile;
  std::error_code ec;
  fs::remove(indexPath, ec);  // an old index must not outlive a failed check
  if (!files) return fail(errors.empty() ? dir + ": not readable" : errors.front().str());
  LoadResult loaded = loadLibraryFiles(dir, *files, std::move(errors));
  if (!loaded.ok()) return fail(loaded.errors.front().str());

  std::ostringstream out;
  char number[32];
  std::snprintf(number, sizeof number, "%.17g", loaded.library->frameRate);
  out << kHeader << "\nframeRate " << number << "\n";
  for (const auto& f : *files) {
    if (f.name.find_first_of("\r\n") != std::string::npos) return true;  // not indexable
    std::snprintf(number, sizeof number, "%llx",
                  static_cast<unsigned long long>(contentHash(f.text)));
    out << "file " << f.text.size() << " " << number << " " << f.name << "\n";
  }
  for (size_t i = 0; i < files->size(); ++i) {
    const LibraryFile& f = (*files)[i];
    std::vector<std::tuple<std::string, size_t, size_t>> spans;
    if (!symbolSpans(f.text, spans)) return fail(f.name + ": cannot be indexed");
    // Each place must hold exactly the symbol the full read found.
    const json doc = json::parse(f.text);
    const json& symbols = doc.contains("symbols") ? doc["symbols"] : json::object();
    if (spans.size() != symbols.size()) return fail(f.name + ": symbols not all placed");
    for (const auto& [name, offset, length] : spans) {
      if (name.find_first_of("\r\n") != std::string::npos) return true;  // not indexable
      const json at = json::parse(f.text.substr(offset, length), nullptr, false);
      if (!symbols.contains(name) || at != symbols[name])
        return fail(f.name + ": symbol '" + name + "' not found at its place");
      out << "symbol " << i << " " << offset << " " << length << " " << name << "\n";
    }
  }
  const fs::path temp = fs::path(dir) / (std::string(kLibraryIndexFile) + ".part");
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) return fail(temp.string() + ": cannot be written");
  }
  fs::rename(temp, indexPath, ec);
  if (ec) return fail(indexPath.string() + ": " + ec.message());
  return true;
}

}  // namespace vostrel::format
