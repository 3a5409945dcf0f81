// Malformed symbol library files: each gives an error naming the file and
// the reason, and the reader goes on to load a good library afterwards.
#include "vostrel/format/library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "malformed/fixtures.h"

namespace vostrel::format {
namespace {

// Broken JSON text goes straight to parseLibraryJson; broken folders go through loadLibraryDir,
// which also checks how symbols place one another and whether the files they name exist. A bad
// input is judged by its first error: the file, the field or symbol, and part of the message. The
// same reader then gets kGood, so anything a refusal left behind would show as a failure of the
// good document.
const std::string kGood =
    R"({"symbols": {"dot": {"kind": "shape", "box": [0, 0, 1, 1]},
                    "page": {"kind": "clip", "children": [{"symbol": "dot"}]}}})";

// Puts the str() of each error on its own line, so a failed check prints the whole list.
std::string joined(const std::vector<LoadError>& errors) {
  std::string s;
  for (const auto& e : errors) s += e.str() + "\n";
  return s;
}

// nested('[', ']', 3) gives "[[[]]]"; inner would stand in the middle.
std::string nested(char open, char close, int depth, const std::string& inner = "") {
  return std::string(depth, open) + inner + std::string(depth, close);
}

// deepObject(2) gives {"a":{"a":1}}.
std::string deepObject(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += R"({"a":)";
  return s + "1" + std::string(depth, '}');
}

TEST(MalformedLibrary, EachDocumentGivesANamedErrorAndTheNextGoodOneParses) {
  struct Case {
    const char* what;
    std::string text;
    std::string field;   // expected field of the first error ("" for the whole file)
    std::string reason;  // part of its message
  };
  // 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits, so its rows show that the range
  // is checked before narrowing. The long row of nines does not fit 64 bits either; the JSON
  // library keeps it as a floating-point value, hence "whole number" and not "out of range". 1e400
  // and the bad UTF-8 fail inside the JSON parser, before there is a field to name, so their field
  // is empty.
  const Case cases[] = {
      {"empty", "", "", "not valid JSON"},
      {"truncated", R"({"symbols": {"page": {"kind": "clip", "frames": )", "", "not valid JSON"},
      {"invalid UTF-8", "{\"symbols\": {\"p\xC3\x28\": {\"kind\": \"clip\"}}}", "",
       "ill-formed UTF-8"},
      {"byte order mark", "\xEF\xBB\xBF" + kGood, "", "byte order mark"},
      {"top level of the wrong type", "[1, 2]", "", "expected an object"},
      {"symbols of the wrong type", R"({"symbols": []})", "symbols", "expected an object"},
      {"field of the wrong type", R"({"symbols": {"p": {"kind": "clip", "frames": "ten"}}})",
       "frames", "whole number"},
      {"list of the wrong type", R"({"symbols": {"p": {"kind": "clip", "children": {}}}})",
       "children", "expected a list"},
      {"100 000-deep arrays", nested('[', ']', 100000), "", "expected an object"},
      {"100 000-deep arrays in a field",
       R"({"symbols": {"p": {"kind": "clip", "data": )" + nested('[', ']', 100000) + "}}}", "data",
       "expected an object of strings"},
      {"100 000-deep objects", deepObject(100000), "a", "unknown field"},
      {"symbol given twice",
       R"({"symbols": {"p": {"kind": "clip"}, "p": {"kind": "shape", "box": [0, 0, 1, 1]}}})", "p",
       "given twice"},
      {"field given twice", R"({"symbols": {"p": {"kind": "clip", "frames": 1, "frames": 9}}})",
       "frames", "given twice"},
      {"number beyond a double", R"({"symbols": {"p": {"kind": "clip", "frames": 1e400}}})", "",
       "number overflow"},
      {"whole number beyond int", R"({"symbols": {"p": {"kind": "clip", "frames": 4294967297}}})",
       "frames", "out of range"},
      {"negative beyond int", R"({"symbols": {"p": {"kind": "clip", "frames": -4294967297}}})",
       "frames", "out of range"},
      {"whole number beyond 64 bits",
       R"({"symbols": {"p": {"kind": "clip", "frames": 99999999999999999999999}}})", "frames",
       "whole number"},
      {"label beyond int", R"({"symbols": {"p": {"kind": "clip", "labels": {"x": 4294967297}}}})",
       "labels.x", "frame number"},
  };
  for (const Case& c : cases) {
    Library lib;
    std::vector<LoadError> errors;
    parseLibraryJson(c.text, "bad.json", lib, errors);
    // ASSERT leaves the test here, since the lines below index errors[0].
    ASSERT_FALSE(errors.empty()) << c.what;
    EXPECT_EQ(errors[0].file, "bad.json") << c.what;
    EXPECT_EQ(errors[0].field, c.field) << c.what << ": " << joined(errors);
    EXPECT_NE(errors[0].message.find(c.reason), std::string::npos)
        << c.what << ": " << joined(errors);

    // A new Library and a new list: an error here would point to state the reader kept from the
    // bad parse.
    Library good;
    std::vector<LoadError> none;
    parseLibraryJson(kGood, "good.json", good, none);
    EXPECT_TRUE(none.empty()) << c.what << ": " << joined(none);
    EXPECT_NE(good.find("page"), nullptr) << c.what;
  }
}

TEST(MalformedLibrary, HugeButFiniteNumbersAreReadAsNumbers) {
  Library lib;
  std::vector<LoadError> errors;
  // 2147483647 is the largest 32-bit int, and the largest double is about 1.8e308. The child names
  // p2, which the text does not define: parsing alone does not look placements up, so no error is
  // expected.
  parseLibraryJson(R"({"symbols": {"p": {"kind": "clip", "frames": 2147483647,
      "children": [{"symbol": "p2", "x": 1e308}]}}})",
                   "big.json", lib, errors);
  EXPECT_TRUE(errors.empty()) << joined(errors);
  EXPECT_EQ(lib.find("p")->clip.totalFrames, 2147483647);
  EXPECT_EQ(lib.find("p")->clip.children[0].x, 1e308);
}

class MalformedLibraryDir : public ::testing::Test {
 protected:
  // Must be declared before dir, whose initialiser calls scratch.data().
  malformed::ScratchDir scratch{"library"};
  std::filesystem::path dir = scratch.data();

  // Loads `text` as the folder's only library file, then checks that a good
  // library loads from the same folder once the file is mended.
  std::vector<LoadError> loadBroken(const std::string& text) {
    scratch.write(dir / "lib.json", text);
    LoadResult bad = loadLibraryDir(dir.string());
    // EXPECT and not ASSERT, because an ASSERT returns without a value and this function has a
    // result. Callers must check the returned list before they index it.
    EXPECT_FALSE(bad.ok());
    // One bad file costs the whole result: no partly filled library is handed out.
    EXPECT_EQ(bad.library, nullptr);
    scratch.write(dir / "lib.json", kGood);
    LoadResult good = loadLibraryDir(dir.string());
    EXPECT_TRUE(good.ok()) << joined(good.errors);
    return bad.errors;
  }
};

TEST_F(MalformedLibraryDir, PlacementCyclesAreRefused) {
  auto self = loadBroken(R"({"symbols": {"a": {"kind": "clip", "children": [{"symbol": "a"}]}}})");
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self[0].file, "lib.json");
  EXPECT_EQ(self[0].symbol, "a");
  EXPECT_EQ(self[0].message, "places itself");

  auto loop = loadBroken(R"({"symbols": {
      "a": {"kind": "clip", "children": [{"symbol": "b"}]},
      "b": {"kind": "clip", "children": [{"symbol": "a"}]}}})");
  ASSERT_FALSE(loop.empty());
  EXPECT_EQ(loop[0].file, "lib.json");
  EXPECT_NE(loop[0].message.find("placement cycle"), std::string::npos) << joined(loop);
}

TEST_F(MalformedLibraryDir, NestingTooDeepIsRefusedWithoutExhaustingTheStack) {
  // A chain of clips each placing the next: instantiating it would recurse
  // once per level, so the check refuses it, itself without recursing.
  for (int n : {70, 100000}) {
    // With n = 2 this builds c0 placing c1, and c1 without children. The JSON itself stays a few
    // levels deep for any n, so the refusal comes from the placement check and not from the
    // parser.
    std::string text = R"({"symbols": {)";
    for (int i = 0; i < n; ++i) {
      text += "\"c" + std::to_string(i) + "\": {\"kind\": \"clip\"";
      if (i + 1 < n) text += ", \"children\": [{\"symbol\": \"c" + std::to_string(i + 1) + "\"}]";
      text += i + 1 < n ? "}," : "}";
    }
    text += "}}";
    auto errors = loadBroken(text);
    // One error for the whole chain, not one per clip.
    ASSERT_EQ(errors.size(), 1u) << n << ": " << joined(errors);
    EXPECT_EQ(errors[0].file, "lib.json");
    EXPECT_EQ(errors[0].field, "children");
    EXPECT_NE(errors[0].message.find("nest"), std::string::npos) << errors[0].message;
  }
}

TEST_F(MalformedLibraryDir, ReferencedFilesMustExistInsideTheFolder) {
  scratch.write(dir / "art/ok.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
  // The target is a valid drawing, so link/secret must be refused for where it lies and not for
  // what it holds.
  scratch.linkOut("<svg xmlns='http://www.w3.org/2000/svg'/>");
  auto art = [](const std::string& file) {
    // Built with the JSON library so that the backslash and the NUL byte in kEscapingPaths are
    // escaped and reach the reader intact.
    nlohmann::json doc = {
        {"symbols", {{"pic", {{"kind", "art"}, {"svg", file}, {"box", {0, 0, 1, 1}}}}}}};
    return doc.dump();
  };
  // Loads once with a good path, so the failures below can only be due to the path.
  scratch.write(dir / "lib.json", art("art/ok.svg"));
  ASSERT_TRUE(loadLibraryDir(dir.string()).ok());

  std::vector<std::string> bad(std::begin(malformed::kEscapingPaths),
                               std::end(malformed::kEscapingPaths));
  bad.emplace_back("art/missing.svg");
  for (const std::string& file : bad) {
    auto errors = loadBroken(art(file));
    ASSERT_EQ(errors.size(), 1u) << file << ": " << joined(errors);
    EXPECT_EQ(errors[0].file, "lib.json") << file;
    EXPECT_EQ(errors[0].symbol, "pic") << file;
    EXPECT_EQ(errors[0].field, "svg") << file;
  }
  // A recording and a picture are checked the same way.
  auto sound = loadBroken(R"({"symbols": {"s": {"kind": "sound", "file": "voices/gone.ogg"}}})");
  ASSERT_EQ(sound.size(), 1u) << joined(sound);
  EXPECT_EQ(sound[0].field, "file");
  EXPECT_NE(sound[0].message.find("no such file"), std::string::npos);
  auto image = loadBroken(R"({"symbols": {"i": {"kind": "image", "png": "../x.png"}}})");
  ASSERT_EQ(image.size(), 1u) << joined(image);
  EXPECT_EQ(image[0].field, "png");
}

}  // namespace
}  // namespace vostrel::format
