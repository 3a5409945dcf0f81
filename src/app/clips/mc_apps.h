// The more-apps strip: a row of the maker's other apps read from the packaged
// catalogue "self_advert/app_list.xml", dragged sideways in a masked window,
// opening an app's page on a tap.
//   mcAppWithMask  the strip: the window and its kinetic scroller
//   mcApps         the row: loads the catalogue and lays out the items
//   AppIcon        one item: icon, title, backdrop
//   mcIcon         the item's icon, filled in when its picture arrives
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vostrel/runtime/runtime.h"
#include "vostrel/runtime/scroller.h"

namespace vostrel::app {

inline constexpr const char* kCataloguePath = "self_advert/app_list.xml";
// Entries read from the catalogue; the rest are left out with a problem line.
// The book ships eight; each entry becomes an item with a picture to hold.
inline constexpr int kMaxCatalogueEntries = 64;

struct CatalogueEntry {
  int number = 0;  // position among the catalogue's app elements, from 1
  std::string title;
  std::string type;
  std::string logo;
  std::string appUrl;
};

struct Catalogue {
  int totalObjects = 0;               // app elements of the document element
  std::vector<CatalogueEntry> apps;   // the usable ones, in document order
  std::vector<std::string> problems;  // one line per fault, naming the file and the field
};

// Reads the catalogue's text (a leading byte order mark is allowed). An app
// without `logo` or `app_url`, with an attribute given twice or with text
// that is not valid UTF-8 is left out with a problem line; a document that
// does not parse or has more than one document element gives no apps and
// one problem line. Apps after the first kMaxCatalogueEntries are counted in
// totalObjects but not read, with one problem line.
Catalogue parseCatalogue(std::string_view text);

// Whether a link may be opened from the catalogue: an http or https address
// with a host, of printable ASCII without blanks or backslashes.
bool isWebLink(std::string_view url);
// Why isWebLink refuses `url` ("holds the direction control U+202E", "is not
// an http or https address", ...), or nothing when it does not.
std::optional<std::string> webLinkProblem(std::string_view url);

// `path` as a path inside the install directory, or nothing when it is
// absolute, names a scheme or drive, climbs out with "..", or holds a
// backslash or a NUL.
std::optional<std::string> insideInstallDir(std::string_view path);

class mcIcon : public runtime::MovieClip {
 public:
  static constexpr double kSize = 120;
  // Asks the image loader for the picture; it shows in `pic` when it arrives.
  void load(const std::string& source);
};

class AppIcon : public runtime::MovieClip {
 public:
  void onConstruct() override;
  static inline const std::vector<std::string> kChildren = {"mcBg", "mcIcons", "txtLabel"};
  std::string app_type;
  std::string app_url;
  int number = 0;
};

class mcApps : public runtime::MovieClip {
 public:
  static constexpr double kMinItemWidth = 120;
  static constexpr double kExtraWidth = 5;
  static constexpr double kGap = 10;
  static constexpr double kTapTolerance = 100;

  void onConstruct() override;

  int totalObjects = 0;
  double _xx = 0;

  // Builds the row from the catalogue's text; the loader calls it.
  void build(const std::string& text);
  // The space between items of these widths: the least gap, widened so that
  // the items that fit whole in a window of this width fill it, when more
  // follow them; the row rests at its start, so the window's edge then cuts
  // no item.
  static double itemGap(const std::vector<double>& widths, double window);

 private:
  void frame1();
  double labelWidth(runtime::TextField& label) const;
  void releaseOnItem(AppIcon& item, runtime::Event& e);
  bool built_ = false;
};

class mcAppWithMask : public runtime::MovieClip {
 public:
  static inline const std::vector<std::string> kChildren = {"mcApps", "mcMask", "mcApps.mcBg",
                                                            "mcApps.app_container"};
  static constexpr double MASK_WIDTH = 750;
  static constexpr double MASK_HEIGHT = 158;

  mcAppWithMask();
  ~mcAppWithMask() override;
  void onConstruct() override;
  runtime::Scroller* scroller() const { return scroller_.get(); }
  bool dragging() const { return dragging_; }

 private:
  void frame1();
  struct Content;
  std::unique_ptr<runtime::Scroller> scroller_;
  std::unique_ptr<Content> content_;
  bool dragging_ = false;
};

}  // namespace vostrel::app
