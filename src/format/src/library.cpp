/*
 * Turns the JSON text of a symbol library into checked definitions and answers lookups on the
 * result. A folder's files are read first, each is parsed into one shared Library, then
 * cross-references are checked and last the asset files on disk; the library is handed out only if
 * the error list is still empty. Problems are appended to that one list as it passes through the
 * stages, and parsing goes on with default values, so a single run can report many of them. A
 * matching index lets a load skip the parsing and the checks.
 */
#include "vostrel/format/library.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "library_index.h"
#include "vostrel/format/limits.h"

namespace vostrel::format {

using nlohmann::json;

// The map is sorted by label, so when two labels share a frame the first in byte order is
// returned: with "b" and "a" both at 5, frame 5 gives "a".
std::string ClipDef::labelAt(int frame) const {
  for (const auto& [name, f] : labels)
    if (f == frame) return name;
  return {};
}

// 0 can stand for a missing label because validateLibrary refuses labels outside 1..totalFrames.
int ClipDef::frameOf(const std::string& label) const {
  auto it = labels.find(label);
  return it == labels.end() ? 0 : it->second;
}

// Empty parts are left out: a full error reads a.json: symbol 's': field 'frames': must be at
// least 1, and one about a whole file has just the file and the message.
std::string LoadError::str() const {
  std::string s = file;
  if (!symbol.empty()) s += ": symbol '" + symbol + "'";
  if (!field.empty()) s += ": field '" + field + "'";
  s += ": " + message;
  return s;
}

namespace {

// Whether a whole JSON number fits an int; get<int>() would wrap it silently.
bool fitsInt(const json& v) {
  constexpr std::int64_t kMin = std::numeric_limits<int>::min();
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  // The parser stores whole numbers without a minus sign as unsigned, so they are tested as such
  // first: 18446744073709551615 read as int64 would be -1 and pass. The caller must have checked
  // that v is a whole number.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax);
  return v.get<std::int64_t>() >= kMin && v.get<std::int64_t>() <= kMax;
}

// Reads fields of one JSON object and records the first problem of each field.
class Reader {
 public:
  // obj and errors are held by reference, so both must outlive the Reader. The prefix goes before
  // the field name in messages, as in "children[2]." followed by "symbol".
  Reader(const json& obj, std::string file, std::string symbol, std::string prefix,
         std::vector<LoadError>& errors)
      : obj_(obj),
        file_(std::move(file)),
        symbol_(std::move(symbol)),
        prefix_(std::move(prefix)),
        errors_(errors) {}

  // Reporting does not stop the reading: the getters below call this and return their default, so
  // the error list, not the values, tells whether the object was good.
  void fail(const std::string& field, const std::string& msg) {
    errors_.push_back({file_, symbol_, prefix_ + field, msg});
  }

  bool has(const char* key) const { return obj_.contains(key); }

  double number(const char* key, double def) {
    // The const operator[] of the JSON type needs a key that exists, so the getters test contains
    // first. A missing key is no error here; a parser that requires a field checks for it itself.
    if (!obj_.contains(key)) return def;
    const auto& v = obj_[key];
    if (!v.is_number()) {
      fail(key, "expected a number");
      return def;
    }
    return v.get<double>();
  }
  int integer(const char* key, int def) {
    if (!obj_.contains(key)) return def;
    const auto& v = obj_[key];
    // A number written with a fraction or an exponent is stored as floating point, so 2.0 is
    // refused although its value is whole.
    if (!v.is_number_integer()) {
      fail(key, "expected a whole number");
      return def;
    }
    if (!fitsInt(v)) {
      fail(key, "whole number out of range");
      return def;
    }
    return v.get<int>();
  }
  bool boolean(const char* key, bool def) {
    if (!obj_.contains(key)) return def;
    const auto& v = obj_[key];
    if (!v.is_boolean()) {
      fail(key, "expected true or false");
      return def;
    }
    return v.get<bool>();
  }
  std::string string(const char* key, const std::string& def = {}) {
    if (!obj_.contains(key)) return def;
    const auto& v = obj_[key];
    if (!v.is_string()) {
      fail(key, "expected a string");
      return def;
    }
    return v.get<std::string>();
  }
  std::optional<Colour> colour(const char* key) {
    if (!obj_.contains(key)) return std::nullopt;
    const auto& v = obj_[key];
    if (!v.is_string()) {
      fail(key, "expected a colour like \"#RRGGBB\" or \"#RRGGBBAA\"");
      return std::nullopt;
    }
    std::string s = v.get<std::string>();
    // isxdigit is undefined for negative values, which bytes of non-ASCII text have where char is
    // signed, hence the cast. The size test also keeps the fixed offsets used below inside the
    // string.
    bool ok =
        (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
        std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit((unsigned char)c); });
    if (!ok) {
      fail(key, "expected a colour like \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
      return std::nullopt;
    }
    Colour c;
    // The digits were checked above, so both reads take every character.
    std::from_chars(s.data() + 1, s.data() + 7, c.rgb, 16);
    // The last two digits are the opacity, scaled from 0..255 to 0..1: "#11223380" gives rgb
    // 0x112233 and alpha 128 / 255, about 0.5. With six digits alpha stays at 1.0.
    if (s.size() == 9) {
      unsigned alpha = 255;
      std::from_chars(s.data() + 7, s.data() + 9, alpha, 16);
      c.alpha = alpha / 255.0;
    }
    return c;
  }
  Rect rect(const char* key, Rect def = {}) {
    if (!obj_.contains(key)) return def;
    const auto& v = obj_[key];
    // The size is settled before the elements are taken by index below. Signs are not checked: a
    // zero or negative width passes and makes Rect::empty true.
    if (!v.is_array() || v.size() != 4 ||
        !std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); })) {
      fail(key, "expected [x, y, width, height]");
      return def;
    }
    return Rect{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
  }
  template <typename E>
  E choice(const char* key, E def, std::initializer_list<std::pair<const char*, E>> options) {
    if (!obj_.contains(key)) return def;
    std::string s = string(key);
    // The match is exact, case included, so "Rect" is not "rect".
    for (const auto& [name, e] : options)
      if (s == name) return e;
    std::string names;
    for (const auto& [name, e] : options) names += std::string(names.empty() ? "" : ", ") + name;
    fail(key, "unknown value \"" + s + "\" (expected one of " + names + ")");
    return def;
  }
  // Reports keys this reader does not know, catching typos in data files.
  void onlyKeys(std::initializer_list<const char*> keys) {
    // A field that a parser learns to read must also be added to the list it passes here, or data
    // files using it are refused.
    for (auto it = obj_.begin(); it != obj_.end(); ++it) {
      bool known =
          std::any_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; });
      if (!known) fail(it.key(), "unknown field");
    }
  }

 private:
  const json& obj_;
  std::string file_, symbol_, prefix_;
  std::vector<LoadError>& errors_;
};

// Frame spans and the existence of the symbol are not tested here, since the symbol may be defined
// in a file parsed later; validateLibrary does that on the merged library.
void parsePlacement(const json& j, const std::string& file, const std::string& sym,
                    const std::string& prefix, Placement& p, std::vector<LoadError>& errors) {
  Reader r(j, file, sym, prefix, errors);
  r.onlyKeys({"name", "symbol", "from", "to", "x", "y", "scale", "scaleX", "scaleY", "rotation",
              "alpha", "visible", "keys"});
  p.name = r.string("name");
  p.symbol = r.string("symbol");
  if (p.symbol.empty()) r.fail("symbol", "missing");
  p.from = r.integer("from", 1);
  // Without "to" the span is a single frame: {"from": 7} places the child on frame 7 alone.
  p.to = r.integer("to", p.from);
  p.x = r.number("x", 0);
  p.y = r.number("y", 0);
  // "scale" is the default of both axes and each axis may override it: scale 2 with scaleX 3 gives
  // 3 and 2.
  double s = r.number("scale", 1);
  p.scaleX = r.number("scaleX", s);
  p.scaleY = r.number("scaleY", s);
  p.rotation = r.number("rotation", 0);
  p.alpha = r.number("alpha", 1);
  p.visible = r.boolean("visible", true);
  if (j.contains("keys")) {
    if (!j["keys"].is_array()) {
      r.fail("keys", "expected a list");
    } else {
      int i = 0;
      for (const auto& kj : j["keys"]) {
        // The counter also moves on for entries that are skipped, so the index in a message is the
        // position in the file's list.
        std::string kp = prefix + "keys[" + std::to_string(i++) + "].";
        if (!kj.is_object()) {
          errors.push_back({file, sym, kp, "expected an object"});
          continue;
        }
        Reader kr(kj, file, sym, kp, errors);
        kr.onlyKeys(
            {"frame", "x", "y", "scale", "scaleX", "scaleY", "rotation", "alpha", "visible"});
        PlacementKey k;
        k.frame = kr.integer("frame", 1);
        // Keeps an absent field apart from a given 0: absent stays nullopt, and the placement's
        // own value holds at this key. The default 0 is used when the value has the wrong type,
        // and then an error is recorded as well.
        auto opt = [&](const char* key) -> std::optional<double> {
          if (!kj.contains(key)) return std::nullopt;
          return kr.number(key, 0);
        };
        k.x = opt("x");
        k.y = opt("y");
        // The axis fields come after the shared scale so that they can override it. An axis that
        // is not given stays unset here, rather than becoming 1 as in the placement itself.
        if (auto sc = opt("scale")) k.scaleX = k.scaleY = sc;
        if (auto v = opt("scaleX")) k.scaleX = v;
        if (auto v = opt("scaleY")) k.scaleY = v;
        k.rotation = opt("rotation");
        k.alpha = opt("alpha");
        if (kj.contains("visible")) k.visible = kr.boolean("visible", true);
        p.keys.push_back(k);
      }
      // Interpolating between neighbouring keys needs them in frame order. The sort is stable, so
      // keys on the same frame keep the order of the file.
      std::stable_sort(
          p.keys.begin(), p.keys.end(),
          [](const PlacementKey& a, const PlacementKey& b) { return a.frame < b.frame; });
    }
  }
}

// The frame labels, each "label": frame.
void parseLabels(const json& j, Reader& r, ClipDef& c) {
  // Needs "labels" to be present, which parseClip tests before the call, because the const lookup
  // is undefined for a missing key. The four parsers after this one rely on the same.
  if (!j["labels"].is_object()) {
    r.fail("labels", "expected an object of label: frame");
  } else {
    for (auto it = j["labels"].begin(); it != j["labels"].end(); ++it) {
      if (!it.value().is_number_integer() || !fitsInt(it.value())) {
        r.fail("labels." + it.key(), "expected a frame number");
        continue;
      }
      c.labels[it.key()] = it.value().get<int>();
    }
  }
}

// The placed children, in depth order.
void parseChildren(const json& j, const std::string& file, const std::string& name, Reader& r,
                   ClipDef& c, std::vector<LoadError>& errors) {
  if (!j["children"].is_array()) {
    r.fail("children", "expected a list");
  } else {
    int i = 0;
    for (const auto& pj : j["children"]) {
      std::string prefix = "children[" + std::to_string(i++) + "].";
      if (!pj.is_object()) {
        // A skipped entry leaves no gap, so positions in c.children match the file as long as no
        // error was recorded.
        errors.push_back({file, name, prefix, "expected an object"});
        continue;
      }
      Placement p;
      parsePlacement(pj, file, name, prefix, p, errors);
      c.children.push_back(std::move(p));
    }
  }
}

// The timeline voices, sorted by their first frame.
void parseVoices(const json& j, const std::string& file, const std::string& name, Reader& r,
                 ClipDef& c, std::vector<LoadError>& errors) {
  if (!j["voices"].is_array()) {
    r.fail("voices", "expected a list");
  } else {
    int i = 0;
    for (const auto& vj : j["voices"]) {
      std::string prefix = "voices[" + std::to_string(i++) + "].";
      if (!vj.is_object()) {
        errors.push_back({file, name, prefix, "expected an object"});
        continue;
      }
      Reader vr(vj, file, name, prefix, errors);
      vr.onlyKeys({"sound", "from", "to"});
      VoiceDef v;
      v.sound = vr.string("sound");
      if (v.sound.empty()) vr.fail("sound", "missing");
      v.from = vr.integer("from", 1);
      v.to = vr.integer("to", v.from);
      c.voices.push_back(v);
    }
    // validateLibrary finds overlaps by comparing each voice with the one before it, which works
    // only in this order. The voice indexes in its messages therefore count the sorted list, not
    // the file's.
    std::stable_sort(c.voices.begin(), c.voices.end(),
                     [](const VoiceDef& a, const VoiceDef& b) { return a.from < b.from; });
  }
}

// Free per-clip strings for the clip's class.
void parseClipData(const json& j, Reader& r, ClipDef& c) {
  if (!j["data"].is_object()) {
    r.fail("data", "expected an object of strings");
  } else {
    for (auto it = j["data"].begin(); it != j["data"].end(); ++it) {
      // Numbers are not converted: a value of 3 has to be written "3".
      if (!it.value().is_string()) {
        r.fail("data." + it.key(), "expected a string");
        continue;
      }
      c.data[it.key()] = it.value().get<std::string>();
    }
  }
}

// The end frames of a recitation clip's segments.
void parseEndFrames(const json& j, Reader& r, ClipDef& c) {
  const auto& ej = j["endFrames"];
  // The list is taken whole or not at all: one bad element gives a single error and leaves
  // endFrames empty. Unlike the voices it is not sorted here; validateLibrary reports a wrong
  // order.
  if (!ej.is_array() || !std::all_of(ej.begin(), ej.end(), [](const json& e) {
        return e.is_number_integer() && fitsInt(e);
      })) {
    r.fail("endFrames", "expected a list of frame numbers");
  } else {
    for (const auto& e : ej) c.endFrames.push_back(e.get<int>());
  }
}

void parseClip(const json& j, const std::string& file, const std::string& name, Reader& r,
               SymbolDef& s, std::vector<LoadError>& errors) {
  r.onlyKeys({"kind", "class", "frames", "labels", "children", "voices", "button", "hit", "data",
              "endFrames"});
  s.className = r.string("class");
  ClipDef& c = s.clip;
  c.totalFrames = r.integer("frames", 1);
  c.button = r.boolean("button", false);
  // Set only when "hit" is given, so having no hit area stays distinct from having an empty one. A
  // malformed "hit" gives an empty rectangle plus an error.
  if (j.contains("hit")) c.hitArea = r.rect("hit");
  if (j.contains("labels")) parseLabels(j, r, c);
  if (j.contains("children")) parseChildren(j, file, name, r, c, errors);
  if (j.contains("voices")) parseVoices(j, file, name, r, c, errors);
  if (j.contains("data")) parseClipData(j, r, c);
  if (j.contains("endFrames")) parseEndFrames(j, r, c);
}

void parseShape(Reader& r, SymbolDef& s) {
  r.onlyKeys({"kind", "shape", "box", "radius", "fill", "stroke", "strokeWidth"});
  s.shape.type = r.choice<ShapeType>("shape", ShapeType::Rect,
                                     {{"rect", ShapeType::Rect},
                                      {"roundrect", ShapeType::RoundRect},
                                      {"ellipse", ShapeType::Ellipse}});
  s.shape.box = r.rect("box");
  // rect returns an all-zero box for a missing key without a word, so a required box has to be
  // asked for separately. A malformed box is not reported twice, since the key is there.
  if (!r.has("box")) r.fail("box", "missing");
  s.shape.radius = r.number("radius", 0);
  s.shape.fill = r.colour("fill");
  s.shape.stroke = r.colour("stroke");
  // The stroke must be read before this line: with a stroke colour the width defaults to 2,
  // without one to 0.
  s.shape.strokeWidth = r.number("strokeWidth", s.shape.stroke ? 2 : 0);
}

void parseArt(Reader& r, SymbolDef& s) {
  r.onlyKeys({"kind", "svg", "box"});
  s.art.file = r.string("svg");
  if (s.art.file.empty()) r.fail("svg", "missing");
  s.art.box = r.rect("box");
  if (!r.has("box")) r.fail("box", "missing");
}

void parseText(Reader& r, SymbolDef& s) {
  r.onlyKeys({"kind", "box", "text", "face", "size", "bold", "colour", "markColour", "align",
              "valign", "multiline", "input", "restrict", "maxChars", "background", "border",
              "label"});
  TextDef& t = s.text;
  t.box = r.rect("box");
  if (!r.has("box")) r.fail("box", "missing");
  t.text = r.string("text");
  t.face = r.choice<FontFace>(
      "face", FontFace::Latin,
      {{"arabic", FontFace::Arabic}, {"hindi", FontFace::Hindi}, {"latin", FontFace::Latin}});
  t.size = r.number("size", 36);
  t.bold = r.boolean("bold", false);
  // When missing or malformed, the colour keeps the default of TextDef, whereas the optional
  // colours below stay unset.
  if (auto c = r.colour("colour")) t.colour = *c;
  t.markColour = r.colour("markColour");
  t.align =
      r.choice<Align>("align", Align::Center,
                      {{"left", Align::Left}, {"center", Align::Center}, {"right", Align::Right}});
  t.valign = r.choice<VAlign>(
      "valign", VAlign::Middle,
      {{"top", VAlign::Top}, {"middle", VAlign::Middle}, {"bottom", VAlign::Bottom}});
  t.multiline = r.boolean("multiline", false);
  t.input = r.boolean("input", false);
  t.restrict = r.string("restrict");
  t.maxChars = r.integer("maxChars", 0);
  t.label = r.string("label");
  t.background = r.colour("background");
  t.border = r.colour("border");
}

void parseImage(Reader& r, SymbolDef& s) {
  r.onlyKeys({"kind", "png", "box"});
  s.image.file = r.string("png");
  if (s.image.file.empty()) r.fail("png", "missing");
  // The box is optional for a picture; left out, it is the all-zero rectangle.
  s.image.box = r.rect("box");
}

void parseSound(Reader& r, SymbolDef& s) {
  r.onlyKeys({"kind", "file", "duration"});
  // An empty file name is accepted, unlike for artwork and pictures: it makes a silent sound,
  // which validateFiles passes over.
  s.sound.file = r.string("file");
  s.sound.durationMs = r.number("duration", 0);
  if (s.sound.durationMs < 0) r.fail("duration", "must not be negative");
}

void parseSymbol(const std::string& name, const json& j, const std::string& file, SymbolDef& s,
                 std::vector<LoadError>& errors) {
  s.name = name;
  s.file = file;
  Reader r(j, file, name, "", errors);
  // Without a kind there is no telling which fields belong, so one error is recorded and the rest
  // of the symbol is not read.
  if (!j.contains("kind")) {
    r.fail("kind", "missing (clip, shape, art, text, image or sound)");
    return;
  }
  // An unknown kind falls back to Clip after its error, so the clip parser then also reports
  // fields that clips do not have: "shap" with a "box" gives an error for each.
  s.kind = r.choice<SymbolKind>("kind", SymbolKind::Clip,
                                {{"clip", SymbolKind::Clip},
                                 {"shape", SymbolKind::Shape},
                                 {"art", SymbolKind::Art},
                                 {"text", SymbolKind::Text},
                                 {"image", SymbolKind::Image},
                                 {"sound", SymbolKind::Sound}});
  switch (s.kind) {
    case SymbolKind::Clip:
      parseClip(j, file, name, r, s, errors);
      break;
    case SymbolKind::Shape:
      parseShape(r, s);
      break;
    case SymbolKind::Art:
      parseArt(r, s);
      break;
    case SymbolKind::Text:
      parseText(r, s);
      break;
    case SymbolKind::Image:
      parseImage(r, s);
      break;
    case SymbolKind::Sound:
      parseSound(r, s);
      break;
  }
}

// Builds the document in the same single pass that checks it for keys given
// twice: the parser would keep the last of two equal keys without a word,
// and either reading could be the one meant.
class DomWithKeyWatch : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  using Base = nlohmann::detail::json_sax_dom_parser<json>;
  // false turns off exceptions in the base parser: a syntax error becomes a state that is_errored
  // reports, and callers take the text from message.
  explicit DomWithKeyWatch(json& root) : Base(root, false) {}

  // These methods hide those of the base rather than override them: sax_parse calls them on the
  // type it is given, so it must get a DomWithKeyWatch pointer. open_ holds one key list for each
  // object still open, innermost last, so equal keys in different objects do not clash.
  bool start_object(std::size_t n) {
    open_.emplace_back();
    return Base::start_object(n);
  }
  bool key(string_t& k) {
    open_.back().push_back(k);
    return Base::key(k);
  }
  bool end_object() {
    auto& keys = open_.back();
    // Sorting puts equal keys side by side: x, to, x becomes to, x, x, and x is noted once. A key
    // given three times forms two adjacent pairs, and the test against twice.back() drops the
    // second.
    std::sort(keys.begin(), keys.end());
    for (auto it = std::adjacent_find(keys.begin(), keys.end()); it != keys.end();
         it = std::adjacent_find(it + 1, keys.end()))
      if (twice.empty() || twice.back() != *it) twice.push_back(*it);
    open_.pop_back();
    return Base::end_object();
  }
  bool parse_error(std::size_t pos, const std::string& token,
                   const nlohmann::detail::exception& e) {
    message = e.what();
    return Base::parse_error(pos, token, e);
  }

  std::vector<std::string> twice;
  std::string message;

 private:
  std::vector<std::vector<std::string>> open_;
};

}  // namespace

// Applies the same key watch and field rules as a whole file gets, but no cross-reference checks.
// On false, out may be partly filled and must not be used.
bool parseSymbolText(std::string_view text, const std::string& name, const std::string& file,
                     SymbolDef& out, std::vector<LoadError>& errors) {
  json j;
  DomWithKeyWatch dom(j);
  if (!json::sax_parse(text, &dom) || dom.is_errored()) {
    errors.push_back({file, name, "", "not valid JSON: " + dom.message});
    return false;
  }
  if (!dom.twice.empty()) {
    for (const std::string& key : dom.twice)
      errors.push_back({file, name, key, "given twice in one object"});
    return false;
  }
  if (!j.is_object()) {
    errors.push_back({file, name, "", "expected an object"});
    return false;
  }
  // errors may already hold entries from earlier calls, so success is judged by whether the list
  // grew, not by whether it is empty.
  const size_t before = errors.size();
  parseSymbol(name, j, file, out, errors);
  return errors.size() == before;
}

void parseLibraryJson(const std::string& text, const std::string& file, Library& into,
                      std::vector<LoadError>& errors) {
  // The JSON parser skips a byte order mark by itself, so without this test such a file would load
  // unnoticed.
  if (text.starts_with("\xEF\xBB\xBF")) {
    errors.push_back(
        {file, "", "", "starts with a byte order mark (library files are plain UTF-8)"});
    return;
  }
  json doc;
  DomWithKeyWatch dom(doc);
  if (!json::sax_parse(text, &dom) || dom.is_errored()) {
    // parse errors, and numbers too big for a double
    errors.push_back({file, "", "", "not valid JSON: " + dom.message});
    return;
  }
  // Stops before a symbol is taken, since the parsed document has already lost one of the two
  // values.
  if (!dom.twice.empty()) {
    for (const std::string& key : dom.twice)
      errors.push_back({file, "", key, "given twice in one object"});
    return;
  }
  if (!doc.is_object()) {
    errors.push_back({file, "", "", "expected an object with \"symbols\""});
    return;
  }
  Reader r(doc, file, "", "", errors);
  r.onlyKeys({"frameRate", "symbols"});
  if (doc.contains("frameRate")) {
    // The current rate is the default, so a value of the wrong type changes nothing beyond adding
    // the error. When several files give a rate, the last one parsed wins.
    double fr = r.number("frameRate", into.frameRate);
    if (fr <= 0 || fr > 240)
      r.fail("frameRate", "must lie between 1 and 240");
    else
      into.frameRate = fr;
  }
  // Not an error: a file may carry just a frame rate.
  if (!doc.contains("symbols")) return;
  if (!doc["symbols"].is_object()) {
    r.fail("symbols", "expected an object of name: symbol");
    return;
  }
  for (auto it = doc["symbols"].begin(); it != doc["symbols"].end(); ++it) {
    // Catches a name that an earlier file defined, and the first definition stays. Equal names
    // within this file do not get this far, as the key watch has stopped them above.
    if (into.symbols.count(it.key())) {
      errors.push_back({file, it.key(), "", "defined twice"});
      continue;
    }
    if (!it.value().is_object()) {
      errors.push_back({file, it.key(), "", "expected an object"});
      continue;
    }
    SymbolDef s;
    parseSymbol(it.key(), it.value(), file, s, errors);
    // Added even if its fields had errors, so a second definition in a later file is still
    // reported. A caller must not use the library once errors has grown.
    into.symbols.emplace(it.key(), std::move(s));
  }
}

// Walks just the symbols map, so it is meant for a library read in full; one that keeps its
// symbols in lazy has an empty map, and nothing would be checked. Parsing should have passed
// first, as defaults put in for bad fields would cause misleading messages.
void validateLibrary(const Library& lib, std::vector<LoadError>& errors) {
  for (const auto& [name, s] : lib.symbols) {
    if (s.kind != SymbolKind::Clip) continue;
    const std::string& file = s.file;
    const ClipDef& c = s.clip;
    if (c.totalFrames < 1) errors.push_back({file, name, "frames", "must be at least 1"});
    for (const auto& [label, f] : c.labels)
      if (f < 1 || f > c.totalFrames)
        errors.push_back(
            {file, name, "labels." + label,
             "frame " + std::to_string(f) + " lies outside 1.." + std::to_string(c.totalFrames)});
    int i = 0;
    for (const auto& p : c.children) {
      std::string field = "children[" + std::to_string(i++) + "]";
      const SymbolDef* target = lib.find(p.symbol);
      if (!target)
        errors.push_back({file, name, field + ".symbol", "no symbol named '" + p.symbol + "'"});
      else if (target->kind == SymbolKind::Sound)
        errors.push_back({file, name, field + ".symbol", "'" + p.symbol + "' is a sound"});
      // Both ends belong to the span: in a clip of 10 frames, 10..10 is accepted and 10..11 is
      // not.
      if (p.from < 1 || p.to > c.totalFrames || p.from > p.to)
        errors.push_back({file, name, field + ".from",
                          "span " + std::to_string(p.from) + ".." + std::to_string(p.to) +
                              " lies outside 1.." + std::to_string(c.totalFrames)});
      if (p.symbol == name) errors.push_back({file, name, field + ".symbol", "places itself"});
    }
    // 0 lies below the first frame, so the first voice has nothing to clash with. Both ends of a
    // span sound, so after 1..10 a voice from 10 overlaps and one from 11 does not.
    int prevTo = 0;
    i = 0;
    for (const auto& v : c.voices) {
      std::string field = "voices[" + std::to_string(i++) + "]";
      const SymbolDef* snd = lib.find(v.sound);
      if (!snd || snd->kind != SymbolKind::Sound)
        errors.push_back({file, name, field + ".sound", "no sound named '" + v.sound + "'"});
      if (v.from < 1 || v.to > c.totalFrames || v.from > v.to)
        errors.push_back({file, name, field + ".from", "span lies outside the timeline"});
      if (v.from <= prevTo)
        errors.push_back({file, name, field + ".from", "overlaps the voice before it"});
      prevTo = v.to;
    }
    for (size_t k = 0; k < c.endFrames.size(); ++k) {
      int f = c.endFrames[k];
      // The order is strict: 5, 9, 9 fails at index 2.
      if (f < 1 || f > c.totalFrames || (k > 0 && f <= c.endFrames[k - 1]))
        errors.push_back({file, name, "endFrames[" + std::to_string(k) + "]",
                          "end frames must ascend inside the timeline"});
    }
  }
  // Instantiating a clip makes its children, and theirs, one inside the
  // other: a placement cycle would never end, and a very deep chain would
  // exhaust the stack. Walked without recursion, so the check itself is safe.
  constexpr int kMaxNesting = 64;
  // A depth-first walk with its own stack enters each symbol once. It stands at -1 while its
  // children are visited and gets its depth when they are done, so meeting a -1 means the child is
  // also an ancestor. With a placing b and b placing a, the error is recorded at b and names a.
  std::map<std::string, int> depth;  // symbol -> nesting below it; -1 while on the path
  for (const auto& [root, rootDef] : lib.symbols) {
    if (depth.count(root)) continue;
    struct Step {
      const std::string* name;
      size_t next;  // index of the next child to visit
    };
    // The steps point at the map's own keys, which stay in place while path grows.
    std::vector<Step> path{{&root, 0}};
    depth[root] = -1;
    while (!path.empty()) {
      // top refers into path, and the push_back below may move the elements, so after a push the
      // loop has to start over without using top again.
      Step& top = path.back();
      const SymbolDef* s = lib.find(*top.name);
      const auto* kids = s && s->kind == SymbolKind::Clip ? &s->clip.children : nullptr;
      if (kids && top.next < kids->size()) {
        // next advances before the tests, so whichever way this branch ends, the following round
        // takes the next child.
        const std::string& child = (*kids)[top.next++].symbol;
        if (child == *top.name || !lib.find(child)) continue;  // reported elsewhere
        auto it = depth.find(child);
        if (it == depth.end()) {
          depth[child] = -1;
          path.push_back({&lib.symbols.find(child)->first, 0});
        } else if (it->second == -1) {
          errors.push_back(
              {s->file, *top.name, "children", "placement cycle through '" + child + "'"});
        }
        continue;
      }
      // With the children done, the depth is one more than that of the deepest child, or 0 for a
      // symbol that places nothing; a clip holding a shape gets 1. A child still at -1 belongs to
      // a reported cycle and a missing one was not entered, so both are passed over.
      int d = 0;
      if (kids)
        for (const auto& p : *kids) {
          auto it = depth.find(p.symbol);
          if (it != depth.end() && it->second >= 0) d = std::max(d, it->second + 1);
        }
      // Testing for equality gives one message along a chain: 64 passes, 65 is reported and
      // stored, and the clip above it comes to 66 and stays silent.
      if (d == kMaxNesting + 1 && s)  // once, where the chain first goes too deep
        errors.push_back({s->file, *top.name, "children",
                          "clips nest " + std::to_string(d) + " deep, more than " +
                              std::to_string(kMaxNesting)});
      depth[*top.name] = std::min(d, kMaxNesting + 1);
      path.pop_back();
    }
  }
}

namespace {

// Why `relative` may not be read below `root` (canonical), or nothing.
std::optional<std::string> fileProblem(const std::filesystem::path& root,
                                       const std::string& relative,
                                       std::map<std::filesystem::path, bool>& foldersInside) {
  namespace fs = std::filesystem;
  // System file calls end a name at a NUL, so the file opened would not be the one named.
  if (relative.find('\0') != std::string::npos) return "holds a NUL character";
  // A backslash separates folders on Windows and is an ordinary character elsewhere, so one name
  // could mean different files.
  if (relative.find('\\') != std::string::npos) return "holds a backslash (paths use /)";
  const fs::path rel(relative);
  // The tests differ on Windows, where "C:x" and "/x" are not absolute yet have a drive or a root
  // directory, and joining them to root could lead elsewhere.
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory())
    return "must be relative to the library folder";
  // Whole path parts are compared, so "a..b.svg" passes and "art/../x.svg" does not.
  for (const fs::path& part : rel)
    if (part == "..") return "must not climb out of the library folder with \"..\"";
  std::error_code ec;
  const fs::path full = root / rel;
  // This follows links, so a link to a regular file passes here and is caught further down. A
  // query that fails counts as no such file.
  if (!fs::is_regular_file(full, ec)) return "no such file in the library folder";
  // A link anywhere on the way may lead out: the folder is resolved once
  // (many files share one), the file itself must not be a link.
  const fs::path folder = full.parent_path();
  auto known = foldersInside.find(folder);
  if (known == foldersInside.end()) {
    const fs::path real = fs::canonical(folder, ec);
    // Seen from root, the folder itself is ".", one below is a path like "art", and one outside
    // starts with "..". A folder that cannot be resolved is given ".." so that it is refused too,
    // as is an empty result, which means that no relative path exists.
    const fs::path inside = ec ? fs::path("..") : real.lexically_relative(root);
    bool ok = !inside.empty() && *inside.begin() != "..";
    known = foldersInside.emplace(folder, ok).first;
  }
  if (!known->second || fs::is_symlink(full, ec))
    return "leads out of the library folder through a link";
  return std::nullopt;
}

}  // namespace

void validateFiles(const Library& lib, std::vector<LoadError>& errors) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // fileProblem compares resolved folders with this path; if lib.dir were reached through a link
  // and left unresolved, folders inside it would seem to lie outside.
  const fs::path root = fs::canonical(lib.dir, ec);
  if (ec) {
    errors.push_back({lib.dir, "", "", "cannot be resolved: " + ec.message()});
    return;
  }
  std::map<fs::path, bool> foldersInside;
  for (const auto& [name, s] : lib.symbols) {
    // Stays null for clips, shapes and texts, which name no file.
    const char* field = nullptr;
    const std::string* file = nullptr;
    if (s.kind == SymbolKind::Art) {
      field = "svg";
      file = &s.art.file;
    } else if (s.kind == SymbolKind::Image) {
      field = "png";
      file = &s.image.file;
    } else if (s.kind == SymbolKind::Sound) {
      field = "file";
      file = &s.sound.file;
    }
    if (!file || file->empty()) continue;  // a sound without a file is silent
    if (auto why = fileProblem(root, *file, foldersInside))
      errors.push_back({s.file, name, field, "'" + *file + "' " + *why});
  }
}

// Symbols read in full come before lazy ones. A pointer into the map stays valid while the library
// keeps that symbol, since std::map does not move its elements.
const SymbolDef* Library::find(const std::string& name) const {
  if (auto it = symbols.find(name); it != symbols.end()) return &it->second;
  return lazy ? lazy->find(name) : nullptr;
}

bool Library::contains(const std::string& name) const {
  return symbols.contains(name) || (lazy && lazy->contains(name));
}

std::vector<std::string> Library::names() const {
  std::vector<std::string> out;
  for (const auto& [name, def] : symbols) out.push_back(name);
  if (lazy) {
    // Called before the loop, so that the loop sees any places this call adds.
    lazy->needRest();
    for (const auto& [name, place] : lazy->places) out.push_back(name);
    // The names come from two sources, and unique drops only equal neighbours, so the sort must
    // come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
  return out;
}

bool readWholeFile(const std::filesystem::path& file, std::string& out) {
  // Binary mode keeps Windows from translating line ends, which would alter the text and make its
  // length differ from file_size.
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  // If the size cannot be had, out starts empty and the whole content comes through the second
  // read below.
  out.resize(ec ? 0 : static_cast<size_t>(size));
  in.read(out.data(), static_cast<std::streamsize>(out.size()));
  // A file that shrank since its size was taken yields fewer bytes, and out is cut to those. The
  // short read sets the fail state, which skips the block for a longer file, but not the bad
  // state, so it still counts as success.
  out.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) return false;
  if (in) {  // longer than it was a moment ago: the rest as it comes
    std::ostringstream rest;
    rest << in.rdbuf();
    out += rest.str();
  }
  return !in.bad();
}

// Returns nullopt just when dir is not a folder. Other problems go to errors and the file is left
// out, so the list may be incomplete or empty, and a caller must look at errors before taking it
// for the whole library.
std::optional<std::vector<LibraryFile>> readLibraryFiles(const std::string& dir,
                                                         std::vector<LoadError>& errors,
                                                         const LibraryFileReader& read) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    errors.push_back({dir, "", "", "not a folder"});
    return std::nullopt;
  }
  std::vector<fs::path> paths;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".json") paths.push_back(e.path());
  // Directory order is unspecified; sorting settles which of two equal symbols is reported as the
  // second and whose frame rate holds.
  std::sort(paths.begin(), paths.end());
  if (paths.empty()) errors.push_back({dir, "", "", "holds no .json library files"});
  std::vector<LibraryFile> files;
  for (const auto& f : paths) {
    // Refused before it is read: the parsed form takes many times the text.
    std::error_code sizeError;
    const std::uintmax_t size = fs::file_size(f, sizeError);
    // On failure file_size returns the largest possible value, which would look too large. The
    // sizeError test lets such a file go on to the read, which can report the actual problem.
    if (auto tooLarge = assetSizeProblem(AssetKind::Library, size); tooLarge && !sizeError) {
      errors.push_back({f.filename().string(), "", "", *tooLarge});
      continue;
    }
    LibraryFile file{f.filename().string(), {}};
    if (read) {
      std::string why;
      auto text = read(f, &why);
      if (!text) {
        errors.push_back({file.name, "", "", "cannot be read: " + why});
        continue;
      }
      file.text = std::move(*text);
    } else if (!readWholeFile(f, file.text)) {
      errors.push_back({file.name, "", "", "cannot be read"});
      continue;
    }
    files.push_back(std::move(file));
  }
  return files;
}

// Takes over the errors of the reading stage, so a file that could not be read keeps the library
// from being handed out. The files that were read are still parsed, to report their problems in
// the same run.
LoadResult loadLibraryFiles(const std::string& dir, const std::vector<LibraryFile>& files,
                            std::vector<LoadError> errors) {
  LoadResult result;
  result.errors = std::move(errors);
  auto lib = std::make_shared<Library>();
  lib->dir = dir;
  for (const auto& f : files) parseLibraryJson(f.text, f.name, *lib, result.errors);
  // Waits for parsing without errors: a symbol from a file that failed would otherwise be reported
  // as missing wherever it is placed.
  if (result.errors.empty()) validateLibrary(*lib, result.errors);
  if (result.errors.empty()) validateFiles(*lib, result.errors);
  if (result.errors.empty()) result.library = std::move(lib);
  return result;
}

LoadResult loadLibraryDir(const std::string& dir, LoadMode mode, const LibraryFileReader& read) {
  std::vector<LoadError> errors;
  auto files = readLibraryFiles(dir, errors, read);
  if (!files) return LoadResult{nullptr, std::move(errors)};
  // An index vouches for an exact set of files, so it is tried only when all of them were read
  // without a problem. The texts are already in memory, so falling back to the full load does not
  // read them again.
  if (errors.empty() && mode != LoadMode::Full) {
    if (auto lib = libraryFromIndex(dir, *files, read)) return LoadResult{std::move(lib), {}};
  }
  // Also reached when reading a file failed; this error then follows those already in the list.
  if (mode == LoadMode::IndexOnly) {
    errors.push_back({kLibraryIndexFile, "", "", "missing or made from other files"});
    return LoadResult{nullptr, std::move(errors)};
  }
  return loadLibraryFiles(dir, *files, std::move(errors));
}

}  // namespace vostrel::format
