// Plain, immutable definitions of a symbol library: what the asset files say,
// with no behaviour. The runtime builds instances from these; the renderer
// draws the drawable kinds. Nothing here knows about clips on the stage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vostrel::format {

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  bool contains(double px, double py) const {
    return px >= x && py >= y && px < x + w && py < y + h;
  }
  bool empty() const { return w <= 0 || h <= 0; }
};

// Colour as 0xRRGGBB plus a separate opacity.
struct Colour {
  std::uint32_t rgb = 0;
  double alpha = 1.0;
};

enum class SymbolKind { Clip, Shape, Art, Text, Image, Sound };

enum class ShapeType { Rect, RoundRect, Ellipse };

// A vector primitive in its own box.
struct ShapeDef {
  ShapeType type = ShapeType::Rect;
  Rect box;           // local coordinates
  double radius = 0;  // corner radius of RoundRect
  std::optional<Colour> fill;
  std::optional<Colour> stroke;
  double strokeWidth = 0;
};

// SVG artwork drawn into its box. `file` is resolved against the library dir.
struct ArtDef {
  std::string file;  // path relative to the library folder
  Rect box;          // where the SVG's viewport is drawn, local coordinates
};

enum class FontFace { Arabic, Hindi, Latin };
enum class Align { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextDef {
  Rect box;
  std::string text;  // initial text (UTF-8)
  FontFace face = FontFace::Latin;
  double size = 36;  // font size in stage units
  bool bold = false;
  Colour colour{0x1F2937, 1.0};
  std::optional<Colour> markColour;  // Arabic vowel marks drawn in this colour
  Align align = Align::Center;
  VAlign valign = VAlign::Middle;
  bool multiline = false;
  bool input = false;
  std::string restrict;  // allowed characters for input fields, e.g. "0-9"; empty: any
  int maxChars = 0;      // 0: unlimited
  std::string label;     // an input field's name for a screen reader (Hindi)
  std::optional<Colour> background;
  std::optional<Colour> border;
};

struct ImageDef {
  std::string file;  // PNG, relative to the library folder
  Rect box;
};

struct SoundDef {
  std::string file;       // audio file relative to the library folder ("" for silent test sounds)
  double durationMs = 0;  // length of the recording
};

// Property key of a timeline placement: values at a frame, linearly
// interpolated between keys. Missing fields keep the placement's value.
struct PlacementKey {
  int frame = 1;
  std::optional<double> x, y, scaleX, scaleY, rotation, alpha;
  std::optional<bool> visible;
};

// A named child placed on frames [from, to] of a clip's timeline.
struct Placement {
  std::string name;    // instance name, may be empty
  std::string symbol;  // symbol name in the library
  int from = 1;
  int to = 1;
  double x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, alpha = 1;
  bool visible = true;
  std::vector<PlacementKey> keys;  // optional timeline animation, sorted by frame
};

// A timeline voice: `sound` sounds while the clip plays frames [from, to].
struct VoiceDef {
  std::string sound;
  int from = 1;
  int to = 1;
};

struct ClipDef {
  int totalFrames = 1;
  std::map<std::string, int> labels;        // label -> frame
  std::vector<Placement> children;          // in depth order, first is bottom
  std::vector<VoiceDef> voices;             // sorted by `from`, spans do not overlap
  bool button = false;                      // acts as a button: takes taps as a whole
  std::optional<Rect> hitArea;              // local hit rectangle (a blank button has only this)
  std::map<std::string, std::string> data;  // free per-clip data for the clip's class
  std::vector<int> endFrames;               // recitation clips: segment end frames, ascending

  // Label of a frame, empty when it has none.
  std::string labelAt(int frame) const;
  // Frame of a label, 0 when missing.
  int frameOf(const std::string& label) const;
};

struct SymbolDef {
  std::string name;
  std::string file;  // the data file that defined it, for messages
  SymbolKind kind = SymbolKind::Clip;
  std::string className;  // class linkage; empty: plain clip
  ClipDef clip;
  ShapeDef shape;
  ArtDef art;
  TextDef text;
  ImageDef image;
  SoundDef sound;
};

// The symbols of a library folder whose index was written by the build
// after the whole library passed its checks; each is read on its first find.
struct LazySymbols;

struct Library {
  double frameRate = 30;
  std::string dir;  // folder the files were read from; artwork paths resolve against it
  // Symbols read in full. A library loaded through its index (see
  // loadLibraryDir) keeps its symbols in `lazy` instead and this map stays
  // empty: look symbols up with find, list them with names.
  std::map<std::string, SymbolDef> symbols;
  std::shared_ptr<LazySymbols> lazy;

  // The symbol of that name, read now if it was not yet; null when missing.
  const SymbolDef* find(const std::string& name) const;
  // Whether the library holds a symbol of that name, without reading it.
  bool contains(const std::string& name) const;
  // Every symbol's name, sorted.
  std::vector<std::string> names() const;
};

// A load error names the file, the symbol and the field.
struct LoadError {
  std::string file;
  std::string symbol;
  std::string field;
  std::string message;
  std::string str() const;
};

struct LoadResult {
  std::shared_ptr<const Library> library;  // null on error
  std::vector<LoadError> errors;
  bool ok() const { return library != nullptr; }
};

// Reads every *.json file of `dir` (sorted by name) into one library.
// The whole library is checked (symbols referenced by placements exist,
// spans inside the timeline, labels inside the timeline, voices name sounds,
// ..., the files it names exist in `dir`) before anything is returned: a
// broken library never half-loads.
//
// When `dir` holds an index (kLibraryIndexFile, made by writeLibraryIndex)
// that names exactly these files with these sizes and contents, the checks
// were passed when it was written: the library is returned at once and each
// symbol is read from its place in its file on first use. A missing,
// unreadable or outdated index is ignored.
// `mode` Full skips the index: every symbol is read (into `symbols`) and checked.
// `IndexOnly` returns the library only through a matching index, and otherwise
// one error naming the index (for a host that must prepare more before a full
// read, such as the files the checks look for).
// `read`, when given, reads each file of the folder (the library files and
// the index) in place of the plain reader: a host with rules of its own for
// the files it opens (regular files only, never waiting on one) passes them
// here. It returns the whole file, or nullopt with `why` set.
enum class LoadMode { Indexed, Full, IndexOnly };
using LibraryFileReader =
    std::function<std::optional<std::string>(const std::filesystem::path& file, std::string* why)>;
LoadResult loadLibraryDir(const std::string& dir, LoadMode mode = LoadMode::Indexed,
                          const LibraryFileReader& read = {});

inline constexpr const char* kLibraryIndexFile = "library.index";

// A library loaded from its first part alone (an index with a "rest" line,
// which the site packager writes for a host that starts before the whole
// library has come): complete once its rest is added. Until then a name
// the first part does not hold may be in the rest: the library asks for
// it once through `ask` (set with whenRestWanted), which may add it at
// once (addLibraryRest) before the lookup answers.
bool libraryComplete(const Library& lib);
void whenRestWanted(const Library& lib, std::function<void()> ask);
// Adds the rest: `text` must be the file the first part names (its size and
// hash), and `index`, when it is that file's own index, places its symbols
// without a scan of it. False with `error` naming the file when it is not;
// the library then stays as it was. True when the library was whole already.
bool addLibraryRest(const Library& lib, std::string text, std::string_view index,
                    std::string* error);

// Loads `dir` with every check and, when it passes, writes its index there
// (where each symbol's text lies in its file, and each file's size and
// hash). False with `error` set when the library does not load or the index
// cannot be written; a library whose symbols cannot be indexed (a name with
// a line break) gets no index and is read in full at each load.
bool writeLibraryIndex(const std::string& dir, std::string* error);

// Parses one library document from memory; `file` is used in messages.
// Symbols are merged into `into`; errors are appended to `errors`.
void parseLibraryJson(const std::string& text, const std::string& file, Library& into,
                      std::vector<LoadError>& errors);

// Checks cross-references of a merged library.
void validateLibrary(const Library& lib, std::vector<LoadError>& errors);

// Checks that every file the library names (artwork, pictures, recordings)
// is a regular file inside `lib.dir`: a relative path without "..", a
// backslash or a NUL, not reached through a link leading out of the folder.
void validateFiles(const Library& lib, std::vector<LoadError>& errors);

}  // namespace vostrel::format
