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

const SymbolDef* LazySymbols::find(const std::string& name) {
  if (auto it = read_.find(name); it != read_.end()) return &it->second;
  auto place = places.find(name);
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
  std::string_view rest(text);
  auto nextLine = [&](std::string_view& line) {
    if (rest.empty()) return false;
    const size_t end = rest.find('\n');
    line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return true;
  };
  std::string_view line, name;
  std::vector<std::string_view> words;
  if (!nextLine(line) || line != kHeader) return nullptr;
  auto lib = std::make_shared<Library>();
  lib->dir = dir;
  if (!nextLine(line) || !splitWords(line, 1, words, name) || words[0] != "frameRate" ||
      !decimal(name, lib->frameRate))
    return nullptr;
  auto lazy = std::make_shared<LazySymbols>();
  lazy->places.reserve(static_cast<size_t>(std::count(rest.begin(), rest.end(), '\n')));
  size_t fileLines = 0;
  while (nextLine(line)) {
    if (line.starts_with("file ")) {
      size_t size = 0;
      std::uint64_t hash = 0;
      if (!splitWords(line, 3, words, name) || !number(words[1], size) ||
          !number(words[2], hash, 16) || fileLines >= files.size())
        return nullptr;
      const LibraryFile& f = files[fileLines++];
      if (f.name != name || f.text.size() != size || contentHash(f.text) != hash) return nullptr;
    } else if (line.starts_with("symbol ")) {
      LazySymbols::Place p;
      if (!splitWords(line, 4, words, name) || !number(words[1], p.file) ||
          !number(words[2], p.offset) || !number(words[3], p.length) || p.file >= fileLines ||
          p.offset > files[p.file].text.size() || p.length > files[p.file].text.size() - p.offset)
        return nullptr;
      lazy->places.emplace(std::string(name), p);
    } else {
      return nullptr;
    }
  }
  if (fileLines != files.size()) return nullptr;  // a file the index does not know
  lazy->files = std::move(files);
  lib->lazy = std::move(lazy);
  return lib;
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
    const char* readTo = f.text.data();
    SymbolSpans spans;
    spans.base = f.text.data();
    spans.readTo = &readTo;
    CountingIterator first{f.text.data(), &readTo};
    CountingIterator last{f.text.data() + f.text.size(), nullptr};
    if (!json::sax_parse(first, last, &spans)) return fail(f.name + ": cannot be indexed");
    // Each place must hold exactly the symbol the full read found.
    const json doc = json::parse(f.text);
    const json& symbols = doc.contains("symbols") ? doc["symbols"] : json::object();
    if (spans.spans.size() != symbols.size()) return fail(f.name + ": symbols not all placed");
    for (const auto& [name, offset, length] : spans.spans) {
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
