/*
 * Tests how a JSON symbol library is read, in three layers: one document from a string, a folder
 * of documents merged into one library, and a folder with an index from which symbols are read on
 * demand. The string tests pass a library and an error list through the parser and then the
 * validator, so both gather what earlier calls left in them. The folder tests write real files
 * into a directory of their own. Wherever an index takes part, it must be written after the files
 * it describes, since a later change to them makes it stale. The last fixture goes one step
 * further, with an index that covers a first part and names the whole file to be added later.
 */
#include "vostrel/format/library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace vostrel::format {
namespace {

// Parses one document and, when it parsed cleanly, checks its references,
// the way the folder loader does.
std::vector<LoadError> errorsOf(const std::string& text, const std::string& file = "book.json") {
  Library lib;
  std::vector<LoadError> errors;
  parseLibraryJson(text, file, lib, errors);
  if (errors.empty()) validateLibrary(lib, errors);
  return errors;
}

// Puts one error on each line for a failure message. The result is empty when there are no errors,
// so a test that wrongly loaded shows nothing here.
std::string joined(const std::vector<LoadError>& errors) {
  std::string s;
  for (const auto& e : errors) s += e.str() + "\n";
  return s;
}

// One faulty document and the place its error must name. `symbol` and `field` are compared
// exactly, so an empty string demands an error that names none. `what` also becomes part of the
// test's name.
struct BrokenCase {
  const char* what;
  const char* json;
  const char* symbol;
  const char* field;
};

class BrokenDocument : public ::testing::TestWithParam<BrokenCase> {};

// Passes when at least one error has both the expected symbol and the expected field. Other errors
// may stand beside it, and only the matching ones have their file, text and message checked.
TEST_P(BrokenDocument, ErrorNamesFileSymbolAndField) {
  const BrokenCase& c = GetParam();
  auto errors = errorsOf(c.json);
  ASSERT_FALSE(errors.empty()) << c.what;
  bool found = false;
  for (const auto& e : errors) {
    if (e.symbol != c.symbol || e.field != c.field) continue;
    found = true;
    EXPECT_EQ(e.file, "book.json");
    std::string s = e.str();
    EXPECT_NE(s.find("book.json"), std::string::npos) << s;
    // With no symbol the search would be for a bare pair of quotes, so the quoted name is looked
    // for only when there is one. The field below is treated likewise.
    if (*c.symbol) {
      EXPECT_NE(s.find(std::string("'") + c.symbol + "'"), std::string::npos) << s;
    }
    if (*c.field) {
      EXPECT_NE(s.find(std::string("'") + c.field + "'"), std::string::npos) << s;
    }
    EXPECT_FALSE(e.message.empty());
  }
  EXPECT_TRUE(found) << c.what << ": no error for symbol '" << c.symbol << "' field '" << c.field
                     << "' among:\n"
                     << joined(errors);
}

// Field paths count from 0, so `voices[1].from` is the second voice. A bad span is reported on
// `from` even when `to` is at fault: 2 to 5 in a clip of 3 frames gives `children[0].from`. Voices
// 1 to 5 and 4 to 9 share frames 4 and 5, and the later one is blamed. In the cycle, a shows b and
// b shows a, and the error falls on b, whose child closes the loop.
INSTANTIATE_TEST_SUITE_P(
    Format, BrokenDocument,
    ::testing::Values(
        BrokenCase{"malformed JSON", R"({"symbols": {"page": {"kind": "clip",)", "", ""},
        BrokenCase{"not an object", R"([1, 2])", "", ""},
        BrokenCase{"unknown top-level field", R"({"frameRat": 30, "symbols": {}})", "", "frameRat"},
        BrokenCase{"unknown clip field", R"({"symbols": {"page": {"kind": "clip", "frmes": 3}}})",
                   "page", "frmes"},
        BrokenCase{"unknown placement field",
                   R"({"symbols": {"dot": {"kind": "shape", "box": [0, 0, 1, 1]},
                      "page": {"kind": "clip",
                               "children": [{"symbol": "dot", "colour": "#FFFFFF"}]}}})",
                   "page", "children[0].colour"},
        BrokenCase{"wrong type of frames",
                   R"({"symbols": {"page": {"kind": "clip", "frames": "three"}}})", "page",
                   "frames"},
        BrokenCase{"wrong type of box", R"({"symbols": {"dot": {"kind": "shape", "box": [0, 0]}}})",
                   "dot", "box"},
        BrokenCase{"wrong type of a label",
                   R"({"symbols": {"page": {"kind": "clip", "frames": 3,
                                            "labels": {"end": "3"}}}})",
                   "page", "labels.end"},
        BrokenCase{"bad colour",
                   R"({"symbols": {"dot": {"kind": "shape", "box": [0, 0, 1, 1],
                                           "fill": "red"}}})",
                   "dot", "fill"},
        BrokenCase{"unknown kind", R"({"symbols": {"dot": {"kind": "blob"}}})", "dot", "kind"},
        BrokenCase{"placement of a missing symbol",
                   R"({"symbols": {"page": {"kind": "clip",
                                            "children": [{"symbol": "ghost"}]}}})",
                   "page", "children[0].symbol"},
        BrokenCase{"span past the timeline",
                   R"({"symbols": {"dot": {"kind": "shape", "box": [0, 0, 1, 1]},
                      "page": {"kind": "clip", "frames": 3,
                               "children": [{"symbol": "dot", "from": 2, "to": 5}]}}})",
                   "page", "children[0].from"},
        BrokenCase{"span before frame 1",
                   R"({"symbols": {"dot": {"kind": "shape", "box": [0, 0, 1, 1]},
                      "page": {"kind": "clip", "frames": 3,
                               "children": [{"symbol": "dot", "from": 0, "to": 2}]}}})",
                   "page", "children[0].from"},
        BrokenCase{"label past the timeline",
                   R"({"symbols": {"page": {"kind": "clip", "frames": 3,
                                            "labels": {"end": 9}}}})",
                   "page", "labels.end"},
        BrokenCase{"voice naming a missing sound",
                   R"({"symbols": {"page": {"kind": "clip", "frames": 3,
                                            "voices": [{"sound": "ghost", "from": 1, "to": 3}]}}})",
                   "page", "voices[0].sound"},
        BrokenCase{"overlapping voices",
                   R"({"symbols": {"s": {"kind": "sound", "duration": 100},
                      "page": {"kind": "clip", "frames": 9,
                               "voices": [{"sound": "s", "from": 1, "to": 5},
                                          {"sound": "s", "from": 4, "to": 9}]}}})",
                   "page", "voices[1].from"},
        BrokenCase{"placement cycle",
                   R"({"symbols": {"a": {"kind": "clip", "children": [{"symbol": "b"}]},
                                   "b": {"kind": "clip", "children": [{"symbol": "a"}]}}})",
                   "b", "children"}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in a parameter's name, so "not an
      // object" becomes "not_an_object". Names must also be unique within the suite, so two
      // descriptions may not differ in punctuation alone.
      std::string n = info.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      // The cast above matters because `isalnum` is undefined for a negative `char`.
      return n;
    });

// The voices and the keys stand in the document with the later one first, so the checks on their
// first elements hold only if reading sorts them.
TEST(Format, GoodDocumentParsesItsValues) {
  Library lib;
  std::vector<LoadError> errors;
  parseLibraryJson(R"({
    "frameRate": 24,
    "symbols": {
      "ding": {"kind": "sound", "file": "ding.ogg", "duration": 250},
      "dot": {"kind": "shape", "shape": "ellipse", "box": [0, 0, 10, 20],
              "fill": "#FF000080"},
      "page": {"kind": "clip", "class": "Page", "frames": 10, "button": true,
               "labels": {"a": 1, "b": 6},
               "voices": [{"sound": "ding", "from": 6, "to": 10},
                          {"sound": "ding", "from": 1, "to": 5}],
               "children": [{"name": "d", "symbol": "dot", "from": 2, "to": 4, "scale": 2,
                             "keys": [{"frame": 4, "x": 40}, {"frame": 2, "x": 0}]}]}
    }})",
                   "book.json", lib, errors);
  validateLibrary(lib, errors);
  ASSERT_TRUE(errors.empty()) << joined(errors);
  EXPECT_EQ(lib.frameRate, 24);
  const SymbolDef* dot = lib.find("dot");
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->shape.type, ShapeType::Ellipse);
  ASSERT_TRUE(dot->shape.fill.has_value());
  EXPECT_EQ(dot->shape.fill->rgb, 0xFF0000u);
  // The last two of the eight hex digits are the alpha: 0x80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(dot->shape.fill->alpha, 128 / 255.0, 1e-9);

  const SymbolDef* page = lib.find("page");
  ASSERT_NE(page, nullptr);
  const ClipDef& c = page->clip;
  EXPECT_EQ(page->className, "Page");
  EXPECT_EQ(page->file, "book.json");
  EXPECT_TRUE(c.button);
  EXPECT_EQ(c.frameOf("b"), 6);
  // Frames count from 1, so 0 can stand for a label that does not exist.
  EXPECT_EQ(c.frameOf("nope"), 0);
  EXPECT_EQ(c.labelAt(1), "a");
  // Only a label set on that very frame is given. Frame 2 comes after "a" on frame 1 but has none
  // of its own, so the answer is empty.
  EXPECT_EQ(c.labelAt(2), "");
  ASSERT_EQ(c.voices.size(), 2u);
  EXPECT_EQ(c.voices[0].from, 1);  // sorted by start
  ASSERT_EQ(c.children.size(), 1u);
  const Placement& p = c.children[0];
  // The single "scale" of the document sets both axes.
  EXPECT_EQ(p.scaleX, 2);
  EXPECT_EQ(p.scaleY, 2);
  ASSERT_EQ(p.keys.size(), 2u);
  EXPECT_EQ(p.keys[0].frame, 2);  // sorted by frame
  EXPECT_EQ(p.keys[1].x, 40);
}

// Both calls share one library and one error list, which is how the second document meets the
// first one's "dot". The error names the file read second.
TEST(Format, SymbolDefinedTwiceAcrossDocumentsIsAnError) {
  Library lib;
  std::vector<LoadError> errors;
  const char* doc = R"({"symbols": {"dot": {"kind": "shape", "box": [0, 0, 1, 1]}}})";
  parseLibraryJson(doc, "a.json", lib, errors);
  parseLibraryJson(doc, "b.json", lib, errors);
  ASSERT_EQ(errors.size(), 1u) << joined(errors);
  EXPECT_EQ(errors[0].file, "b.json");
  EXPECT_EQ(errors[0].symbol, "dot");
}

class LibraryDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter separates tests within one process, and the process id separates test processes
    // running at the same time, so no two of them share a folder.
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("vostrel_library_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Binary mode keeps the bytes on disk equal to `text`, which matters to an index that speaks for
  // exact bytes. The stream is a temporary, so the file is flushed and closed before the next
  // statement reads it.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::filesystem::path dir_;
};

// "page" in one file shows "dot" from the other, so references can be judged only once all files
// are merged. The text file is no valid JSON and would cause an error if it were read as part of
// the library.
TEST_F(LibraryDir, MergesFilesAndResolvesReferencesAcrossThem) {
  write("a.json",
        R"({"frameRate": 25, "symbols": {"dot": {"kind": "shape", "box": [0, 0, 1, 1]}}})");
  write("b.json", R"({"symbols": {"page": {"kind": "clip", "children": [{"symbol": "dot"}]}}})");
  write("notes.txt", "not a library");
  LoadResult r = loadLibraryDir(dir_.string());
  ASSERT_TRUE(r.ok()) << joined(r.errors);
  EXPECT_EQ(r.library->frameRate, 25);
  EXPECT_NE(r.library->find("dot"), nullptr);
  EXPECT_NE(r.library->find("page"), nullptr);
  EXPECT_EQ(r.library->dir, dir_.string());
}

// The good file's symbols are not handed out either: the result has a null library and errors for
// the broken file alone.
TEST_F(LibraryDir, OneBrokenFileLoadsNothing) {
  write("a_good.json", R"({"symbols": {"dot": {"kind": "shape", "box": [0, 0, 1, 1]}}})");
  write("b_broken.json", R"({"symbols": {"page": {"kind": "clip", "frames": )");
  LoadResult r = loadLibraryDir(dir_.string());
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.library, nullptr);
  ASSERT_FALSE(r.errors.empty());
  for (const auto& e : r.errors) EXPECT_EQ(e.file, "b_broken.json") << e.str();
}

// Each file parses here, so the one error comes from checking references, and it is enough to
// withhold the library.
TEST_F(LibraryDir, BrokenReferenceLoadsNothing) {
  write("a.json", R"({"symbols": {"page": {"kind": "clip", "children": [{"symbol": "gone"}]}}})");
  LoadResult r = loadLibraryDir(dir_.string());
  EXPECT_FALSE(r.ok());
  ASSERT_EQ(r.errors.size(), 1u) << joined(r.errors);
  EXPECT_EQ(r.errors[0].field, "children[0].symbol");
}

// A folder that exists but holds no library file fails just as an absent one does.
TEST_F(LibraryDir, EmptyOrMissingFolderIsAnError) {
  EXPECT_FALSE(loadLibraryDir(dir_.string()).ok());
  LoadResult r = loadLibraryDir((dir_ / "absent").string());
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.errors.empty());
}

// Two files with symbols that refer across them; "page" has a timeline.
constexpr const char* kIndexedA =
    R"({"frameRate": 25, "symbols": {"dot": {"kind": "shape", "box": [0, 0, 1, 1]},)"
    R"( "odd \"name\" here": {"kind": "shape", "box": [0, 0, 2, 2], "fill": "#102030"}}})";
constexpr const char* kIndexedB =
    R"({"symbols": {"page": {"kind": "clip", "frames": 3, "labels": {"end": 3},)"
    R"( "children": [{"symbol": "dot", "x": 5, "from": 1, "to": 2}]}}})";

// Loads the same folder before and after the index is written and compares the two. The call is
// the same both times; a non-null `lazy` shows that the second load went by the index.
TEST_F(LibraryDir, AnIndexedLibraryReadsEachSymbolOnFirstUseAsTheFullReadDoes) {
  write("a.json", kIndexedA);
  write("b.json", kIndexedB);
  LoadResult full = loadLibraryDir(dir_.string());
  ASSERT_TRUE(full.ok()) << joined(full.errors);
  std::string why;
  ASSERT_TRUE(writeLibraryIndex(dir_.string(), &why)) << why;
  LoadResult indexed = loadLibraryDir(dir_.string());
  ASSERT_TRUE(indexed.ok()) << joined(indexed.errors);
  ASSERT_NE(indexed.library->lazy, nullptr);
  EXPECT_EQ(indexed.library->frameRate, 25);
  // Both lists must agree in order as well as in content.
  EXPECT_EQ(indexed.library->names(), full.library->names());
  EXPECT_EQ(indexed.library->find("gone"), nullptr);
  EXPECT_TRUE(indexed.library->contains("page"));  // before it is read
  EXPECT_FALSE(indexed.library->contains("gone"));
  const SymbolDef* page = indexed.library->find("page");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page, indexed.library->find("page"));  // read once
  EXPECT_EQ(page->file, "b.json");
  EXPECT_EQ(page->clip.frameOf("end"), 3);
  ASSERT_EQ(page->clip.children.size(), 1u);
  EXPECT_EQ(page->clip.children[0].x, 5);
  // The file spells this name with escaped quotes, while the lookup uses the plain ones, so the
  // index must lead from the decoded name to the symbol.
  const SymbolDef* odd = indexed.library->find("odd \"name\" here");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->shape.fill->rgb, 0x102030u);
  EXPECT_TRUE(loadLibraryDir(dir_.string(), LoadMode::IndexOnly).ok());
}

// The index speaks only for the bytes it was written for: any change to the
// files and the library is read and checked in full, so a broken edit is
// still reported by file, symbol and field.
TEST_F(LibraryDir, AnIndexThatNoLongerMatchesIsIgnored) {
  // Five characters replace five, so the file's size cannot give the edit away. No symbol is
  // called "dox", so a full read reports the child's reference.
  const std::string brokenB = std::string(kIndexedB).replace(
      std::string(kIndexedB).find("\"dot\", \"x\""), 5, "\"dox\"");  // same size
  struct Case {
    const char* name;
    std::function<void()> change;
    // An empty string is an expectation too: the second "page" is an error that names a symbol but
    // no field.
    const char* field;  // of the one error; null: the library loads, in full
  };
  const Case cases[] = {
      {"a file edited in place", [&] { write("b.json", brokenB); }, "children[0].symbol"},
      {"a file added", [&] { write("c.json", R"({"symbols": {"page": {"kind": "clip"}}})"); }, ""},
      {"the index damaged",
       [&] {
         std::ifstream in(dir_ / kLibraryIndexFile);
         std::string header;
         std::getline(in, header);
         // Closed before the same file is written again. The header line is kept whole, so the
         // damage lies in what follows it: a lone "symbol" with nothing after it.
         in.close();
         write(kLibraryIndexFile, header + "\nsymbol");
       },
       nullptr},
  };
  for (const Case& c : cases) {
    // Each case starts from the two good files and a fresh index, since the one before has changed
    // the folder. The index must be written before the change, or it would match the changed
    // files.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    write("a.json", kIndexedA);
    write("b.json", kIndexedB);
    std::string why;
    ASSERT_TRUE(writeLibraryIndex(dir_.string(), &why)) << why;
    c.change();
    // A host that asked for the index alone hears that it does not match, and nothing loads.
    LoadResult only = loadLibraryDir(dir_.string(), LoadMode::IndexOnly);
    ASSERT_EQ(only.errors.size(), 1u) << c.name;
    EXPECT_EQ(only.errors[0].file, kLibraryIndexFile) << c.name;
    EXPECT_EQ(only.library, nullptr) << c.name;
    LoadResult r = loadLibraryDir(dir_.string());
    if (c.field == nullptr) {
      ASSERT_TRUE(r.ok()) << c.name;
      // A null `lazy` shows that the damaged index was passed over and the files were read in
      // full.
      EXPECT_EQ(r.library->lazy, nullptr) << c.name;
      EXPECT_NE(r.library->find("page"), nullptr) << c.name;
      continue;
    }
    ASSERT_EQ(r.errors.size(), 1u) << c.name << ": " << joined(r.errors);
    EXPECT_EQ(r.errors[0].symbol, "page") << c.name;
    EXPECT_EQ(r.errors[0].field, c.field) << c.name;
  }
  // Indexing a broken library fails the same way and leaves no index behind.
  write("c.json", R"({"symbols": {"page": {"kind": "clip"}}})");
  // The last case left its damaged index in this folder. After the failed write no index may stand
  // there, neither that one nor a new one.
  std::string why;
  EXPECT_FALSE(writeLibraryIndex(dir_.string(), &why));
  EXPECT_NE(why.find("defined twice"), std::string::npos) << why;
  EXPECT_FALSE(std::filesystem::exists(dir_ / kLibraryIndexFile));
}

// A first part of the library, as the site packager splits it for the
// web's start: "page" and the "dot" it shows, indexed with a rest line
// naming the whole file, which holds "page", "dot" and "more" (which the
// first part knows to be in the rest).
class SplitLibrary : public LibraryDir {
 protected:
  static constexpr const char* kWhole =
      R"({"frameRate": 25, "symbols": {"dot": {"kind": "shape", "box": [0, 0, 1, 1]},)"
      R"( "more": {"kind": "shape", "box": [0, 0, 3, 3]},)"
      R"( "page": {"kind": "clip", "children": [{"symbol": "dot"}]}}})";
  static std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The empty braces are the end-of-stream iterator, so this takes the whole file byte for byte.
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Indexes the folder twice. The first index, of the whole file, is kept as text; then app.json
  // is replaced by its smaller first part and indexed anew, so that the index on disk matches the
  // file beside it. The lines for the rest are added last, because writing the index again would
  // replace them.
  void SetUp() override {
    LibraryDir::SetUp();
    write("app.json", kWhole);
    std::string why;
    ASSERT_TRUE(writeLibraryIndex(dir_.string(), &why)) << why;
    wholeIndex_ = read(dir_ / kLibraryIndexFile);
    // "file SIZE HASH app.json" of the whole becomes the first part's rest line.
    const size_t at = wholeIndex_.find("\nfile ") + 6;
    // The 6 above skips the line break and "file ", so the text taken runs from the size to the
    // end of that line.
    const std::string fileLine = wholeIndex_.substr(at, wholeIndex_.find('\n', at) - at);
    write("app.json",
          R"({"frameRate": 25, "symbols": {"dot": {"kind": "shape", "box": [0, 0, 1, 1]},)"
          R"( "page": {"kind": "clip", "children": [{"symbol": "dot"}]}}})");
    ASSERT_TRUE(writeLibraryIndex(dir_.string(), &why)) << why;
    // "rest" names the bytes that will be accepted later, and "later" lets the library know of
    // "more" without having them.
    write(kLibraryIndexFile,
          read(dir_ / kLibraryIndexFile) + "rest " + fileLine + "\nlater more\n");
  }
  std::string wholeIndex_;
};

// Follows one library from its first part to the whole. Names in the first part, and the mere
// question whether "more" exists, are answered without a request; reading "more" makes the one
// request.
TEST_F(SplitLibrary, StartsFromItsFirstPartAndAsksForTheRestOnlyForANameBeyondIt) {
  LoadResult r = loadLibraryDir(dir_.string(), LoadMode::IndexOnly);
  ASSERT_TRUE(r.ok()) << joined(r.errors);
  const Library& lib = *r.library;
  EXPECT_FALSE(libraryComplete(lib));
  int asked = 0;
  std::string why;
  // Must be set before the first lookup beyond the first part. It runs inside that lookup and adds
  // the rest at once, so the same `find` can return the new symbol. It holds references to the
  // locals here, which must outlive its use.
  whenRestWanted(lib, [&] {
    ++asked;
    EXPECT_TRUE(addLibraryRest(lib, kWhole, wholeIndex_, &why)) << why;
  });
  ASSERT_NE(lib.find("page"), nullptr);
  EXPECT_NE(lib.find("dot"), nullptr);
  EXPECT_TRUE(lib.contains("more"));
  EXPECT_EQ(asked, 0);
  const SymbolDef* more = lib.find("more");  // added from within the lookup
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->shape.box.w, 3);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(libraryComplete(lib));
  // Once the library is complete, an unknown name is simply absent and makes no new request, as
  // the count below confirms.
  EXPECT_EQ(lib.find("gone"), nullptr);
  EXPECT_EQ(lib.names(), (std::vector<std::string>{"dot", "more", "page"}));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(addLibraryRest(lib, "{}", "", &why));  // whole already: nothing changes
}

// Here the callback only counts and supplies nothing, so the rest is offered by hand: first with
// wrong bytes, then with the right bytes and an index that does not fit them.
TEST_F(SplitLibrary, RefusesARestOfOtherBytesAndScansOneWithoutItsIndex) {
  LoadResult r = loadLibraryDir(dir_.string(), LoadMode::IndexOnly);
  ASSERT_TRUE(r.ok()) << joined(r.errors);
  const Library& lib = *r.library;
  std::string other(kWhole);
  // Offset 7 is the first 3 in the box of "more", so its width becomes 4 while the file keeps its
  // length. Only the content can tell the two apart.
  other[other.find("[0, 0, 3, 3]") + 7] = '4';  // same size, other content
  int asked = 0;
  whenRestWanted(lib, [&] { ++asked; });
  // The first part knows nothing of "gone", so even `contains` has to ask for the rest. The lookup
  // of "more" that follows does not ask again, though nothing has arrived.
  EXPECT_FALSE(lib.contains("gone"));  // asked once; nothing came
  EXPECT_EQ(lib.find("more"), nullptr);
  EXPECT_EQ(asked, 1);
  std::string why;
  EXPECT_FALSE(addLibraryRest(lib, other, wholeIndex_, &why));
  // `rfind` with position 0 tests for a prefix, so the message may go on after these words.
  EXPECT_EQ(why.rfind("app.json: not the file the library's first part was made with", 0), 0u)
      << why;
  // A refused rest leaves the library incomplete but usable, and a later call with the right bytes
  // still succeeds.
  EXPECT_FALSE(libraryComplete(lib));
  // The right bytes with an index of other bytes: found by a scan of the file.
  ASSERT_TRUE(addLibraryRest(lib, kWhole, "vostrel library index 2\nframeRate 25\n", &why)) << why;
  ASSERT_NE(lib.find("more"), nullptr);
  EXPECT_EQ(lib.find("more")->shape.box.w, 3);
  // "page" stands in both the first part and the rest. Adding the rest does not count that as a
  // double definition, and the symbol keeps its one child.
  EXPECT_EQ(lib.find("page")->clip.children.size(), 1u);
}

}  // namespace
}  // namespace vostrel::format
