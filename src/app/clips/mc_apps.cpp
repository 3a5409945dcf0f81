#include "clips/mc_apps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <pugixml.hpp>

#include "constants.h"
#include "named_children.h"
#include "ui/parent_gate.h"
#include "vostrel/platform/services.h"
#include "vostrel/runtime/text_estimate.h"

namespace vostrel::app {

using runtime::Event;
namespace ev = runtime::events;

namespace {

std::string trimmed(std::string_view s) {
  const char* blanks = " \t\r\n";
  size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(blanks);
  return std::string(s.substr(b, e - b + 1));
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string where(int number) {
  return std::string(kCataloguePath) + ": app " + std::to_string(number);
}

// The code point that starts at s[i], advancing i past it; nothing (and i
// unchanged) when the bytes there are not well-formed UTF-8: a stray or
// missing continuation byte, an overlong form, a surrogate or a code point
// beyond U+10FFFF.
std::optional<std::uint32_t> decodeUtf8(std::string_view s, size_t& i) {
  static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  const auto c = static_cast<unsigned char>(s[i]);
  size_t more = 0;
  std::uint32_t cp = 0;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    more = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    more = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    more = 3;
    cp = c & 0x07;
  } else {
    return std::nullopt;
  }
  if (s.size() - i <= more) return std::nullopt;
  for (size_t k = 1; k <= more; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (d & 0x3F);
  }
  if (cp < kLeast[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += more + 1;
  return cp;
}

// Whether `s` is well-formed UTF-8. pugixml passes the bytes of a document
// without a declared encoding through as they are, so a broken title would
// reach the text engine unchecked.
bool wellFormedUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size())
    if (!decodeUtf8(s, i)) return false;
  return true;
}

// Characters that change the direction of the text around them, so that a
// link reads otherwise than it goes ("https://example.org/\u202Egpj.exe"
// shows as ".../exe.jpg").
bool isBidiControl(std::uint32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

std::string codePointName(std::uint32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

// `s` with every byte outside printable ASCII written as %XX, so that a
// refused link cannot disguise the log line that names it.
std::string printable(std::string_view s) {
  std::string out;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c > 0x20 && c < 0x7F) {
      out += ch;
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// Why a field's text cannot be used, or nothing.
std::optional<std::string> textProblem(std::string_view s) {
  if (!wellFormedUtf8(s)) return "is not valid UTF-8";
  if (s.find("\xEF\xBB\xBF") != std::string_view::npos) return "holds a byte order mark";
  return std::nullopt;
}

}  // namespace

Catalogue parseCatalogue(std::string_view text) {
  Catalogue out;
  pugi::xml_document doc;
  pugi::xml_parse_result parsed =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  if (!parsed) {
    out.problems.push_back(std::string(kCataloguePath) + ": not readable XML (" +
                           parsed.description() + " at byte " + std::to_string(parsed.offset) +
                           ")");
    return out;
  }
  // pugixml accepts a second top-level element; XML allows only one.
  int elements = 0;
  for (pugi::xml_node n : doc.children())
    if (n.type() == pugi::node_element) ++elements;
  if (elements > 1) {
    out.problems.push_back(std::string(kCataloguePath) +
                           ": not readable XML (more than one document element)");
    return out;
  }
  pugi::xml_node root = doc.child("root");
  if (!root) {
    out.problems.push_back(std::string(kCataloguePath) + ": field 'root' missing");
    return out;
  }
  int number = 0;
  for (pugi::xml_node app : root.children("app")) {
    ++number;
    if (number > kMaxCatalogueEntries) continue;  // counted, not read
    CatalogueEntry entry;
    entry.number = number;
    // pugixml keeps both of two equal attributes; which one was meant is
    // unknown, so the app is left out.
    std::optional<std::string> twice;
    for (pugi::xml_attribute a = app.first_attribute(); a && !twice; a = a.next_attribute())
      for (pugi::xml_attribute b = a.next_attribute(); b && !twice; b = b.next_attribute())
        if (std::string_view(a.name()) == b.name()) twice = a.name();
    if (twice) {
      out.problems.push_back(where(number) + ": field '" + *twice + "' given twice; left out");
      continue;
    }
    std::optional<std::string> bad;
    for (const char* field : {"title", "type", "logo"})
      if (auto why = textProblem(app.attribute(field).value()))
        bad = std::string("field '") + field + "' " + *why;
    if (auto why = textProblem(app.child("app_url").text().get())) bad = "field 'app_url' " + *why;
    if (bad) {
      out.problems.push_back(where(number) + ": " + *bad + "; left out");
      continue;
    }
    entry.title = app.attribute("title").value();
    entry.type = app.attribute("type").value();
    pugi::xml_attribute logo = app.attribute("logo");
    pugi::xml_node url = app.child("app_url");
    if (!logo || trimmed(logo.value()).empty()) {
      out.problems.push_back(where(number) + ": field 'logo' missing; left out");
      continue;
    }
    if (!url || trimmed(url.text().get()).empty()) {
      out.problems.push_back(where(number) + ": field 'app_url' missing; left out");
      continue;
    }
    entry.logo = trimmed(logo.value());
    entry.appUrl = trimmed(url.text().get());
    out.apps.push_back(std::move(entry));
  }
  out.totalObjects = number;
  if (number > kMaxCatalogueEntries)
    out.problems.push_back(std::string(kCataloguePath) + ": " + std::to_string(number) +
                           " apps, more than the " + std::to_string(kMaxCatalogueEntries) +
                           " the strip takes; the first " + std::to_string(kMaxCatalogueEntries) +
                           " kept");
  return out;
}

std::optional<std::string> webLinkProblem(std::string_view url) {
  // A web address is ASCII: other characters travel percent-encoded, and a
  // host of another script as its ASCII (punycode) form. So anything else is
  // refused, which keeps out control and direction characters, invisible
  // ones and look-alike letters together; the message says which it was.
  for (size_t i = 0; i < url.size();) {
    const size_t at = i;
    std::optional<std::uint32_t> cp = decodeUtf8(url, i);
    if (!cp) return "holds bytes that are not UTF-8 at byte " + std::to_string(at);
    if (*cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F))
      return "holds the control character " + codePointName(*cp);
    if (isBidiControl(*cp)) return "holds the direction control " + codePointName(*cp);
    if (*cp >= 0x80)
      return "holds " + codePointName(*cp) + ", which a web address carries percent-encoded";
    if (*cp == ' ') return std::string("holds a blank");
    if (*cp == '\\') return std::string("holds a backslash");
  }
  std::string u = lower(std::string(url));
  for (std::string_view scheme : {"http://", "https://"}) {
    if (u.rfind(scheme, 0) != 0) continue;
    std::string rest = u.substr(scheme.size());
    const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty()) return std::string("names no host");
    // "https://good.example@evil.example/" goes to evil.example: what stands
    // before an '@' is a user name, shown first to disguise the host.
    if (authority.find('@') != std::string::npos)
      return std::string("names a user before its host ('@'), which hides where it leads");
    return std::nullopt;
  }
  return std::string("is not an http or https address");
}

bool isWebLink(std::string_view url) { return !webLinkProblem(url); }

std::optional<std::string> insideInstallDir(std::string_view path) {
  if (path.empty() || path.front() == '/') return std::nullopt;
  // Paths of the install directory use '/'; a backslash is a separator
  // elsewhere and a plain character here.
  if (path.find('\\') != std::string_view::npos) return std::nullopt;
  if (path.find(':') != std::string_view::npos) return std::nullopt;  // scheme or drive
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  std::string part;
  auto partOk = [&] { return part != ".."; };
  for (char c : path) {
    if (c == '/') {
      if (!partOk()) return std::nullopt;
      part.clear();
    } else {
      part += c;
    }
  }
  if (!partOk()) return std::nullopt;
  return std::string(path);
}

// ---- the icon

void mcIcon::load(const std::string& source) {
  platform::ImageLoader* images = runtime()->services().images;
  if (!images) return;
  std::weak_ptr<runtime::DisplayObject> weak = self();
  images->load(source, [weak](const platform::ImageLoad& loaded) {
    auto me = weak.lock();
    if (!me || me->destroyed() || loaded.status != platform::LoadStatus::Ok || !loaded.image)
      return;  // the icon stays empty
    auto* icon = static_cast<mcIcon*>(me.get());
    auto* pic = icon->child<runtime::Graphic>("pic");
    if (!pic) {
      auto made = std::make_shared<runtime::Graphic>(runtime::ObjectKind::Bitmap);
      made->setName("pic");
      made->setMouseEnabled(false);
      pic = static_cast<runtime::Graphic*>(icon->addChild(made));
    }
    // Drawn resized into the icon's square, smoothed by the renderer.
    pic->setBitmap(loaded.image, {0, 0, kSize, kSize});
  });
}

// ---- the row

void AppIcon::onConstruct() { requireChildren(*this, kChildren); }

void mcApps::onConstruct() {
  addFrameScript(1, [this] { frame1(); });
}

void mcApps::frame1() {
  stop();
  totalObjects = 0;
  _xx = 0;
  runtime::Runtime& rt = *runtime();
  platform::FileLoader* files = rt.services().files;
  if (!files) {
    rt.devlog("IO Error: Unable to load xml file.");
    return;
  }
  std::weak_ptr<runtime::DisplayObject> weak = self();
  files->loadText(kCataloguePath, [weak](const platform::TextLoad& loaded) {
    auto me = weak.lock();
    if (!me || me->destroyed()) return;
    auto* row = static_cast<mcApps*>(me.get());
    switch (loaded.status) {
      case platform::LoadStatus::Ok:
        row->build(loaded.text);
        break;
      case platform::LoadStatus::IoError:
        row->runtime()->devlog("IO Error: Unable to load xml file.");
        break;
      case platform::LoadStatus::SecurityError:
        row->runtime()->devlog("Security Error: Unable to load xml file.");
        break;
    }
  });
}

double mcApps::labelWidth(runtime::TextField& label) const {
  if (runtime::Renderer* r = runtime()->renderer())
    return r->measureText(label.style(), label.text()).width;
  // No text engine at hand: the runtime's estimate.
  return runtime::estimateText(label.style(), label.text()).width;
}

double mcApps::itemGap(const std::vector<double>& widths, double window) {
  // The items whole in the window at rest, with at least the least gap.
  double used = 0;
  size_t whole = 0;
  while (whole < widths.size()) {
    const double next = used + (whole > 0 ? kGap : 0) + widths[whole];
    if (next > window) break;
    used = next;
    ++whole;
  }
  if (whole == 0 || whole == widths.size()) return kGap;
  // Spread them over the window: its edge falls in the gap before the next
  // item, so no title is cut there. One item alone keeps the window to itself.
  if (whole == 1) return std::max(kGap, window - used);
  return kGap + (window - used) / static_cast<double>(whole - 1);
}

void mcApps::build(const std::string& text) {
  if (built_) return;
  built_ = true;
  runtime::Runtime& rt = *runtime();
  auto* container = child<runtime::Container>("app_container");
  if (!container) {
    rt.fault("mcApps has no app_container");
    return;
  }
  Catalogue catalogue = parseCatalogue(text);
  for (const auto& line : catalogue.problems) rt.devlog(line);
  totalObjects = catalogue.totalObjects;

  std::vector<AppIcon*> items;
  std::vector<double> widths;
  for (const CatalogueEntry& entry : catalogue.apps) {
    auto item = std::dynamic_pointer_cast<AppIcon>(rt.create("AppIcon"));
    if (!item) {
      rt.fault("the library has no AppIcon of the item class");
      return;
    }
    rt.addAndStart(container, item);
    item->number = entry.number;
    auto* icon = item->child<mcIcon>("mcIcons");
    if (auto path = insideInstallDir(entry.logo)) {
      if (icon) icon->load(*path);
    } else {
      rt.devlog(where(entry.number) +
                ": field 'logo' leaves the install directory; no icon: " + entry.logo);
    }
    double width = kMinItemWidth;
    if (auto* label = item->child<runtime::TextField>("txtLabel")) {
      label->setText(entry.title);
      width = std::max(kMinItemWidth, labelWidth(*label) + kExtraWidth);
      format::TextDef style = label->style();
      style.box.w = width;
      label->setStyle(style);
      label->setX(0);
    }
    if (auto* bg = item->getChildByName("mcBg")) {
      double base = bg->localBounds().w;
      if (base > 0) bg->setScaleX(width / base);
    }
    if (icon) icon->setX((width - mcIcon::kSize) / 2);
    items.push_back(item.get());
    widths.push_back(width);

    item->app_type = entry.type;
    item->app_url = entry.appUrl;
    AppIcon* raw = item.get();
    item->on(
        ev::kPress, [this](Event& e) { _xx = e.stageX; }, this);
    item->on(
        ev::kRelease, [this, raw](Event& e) { releaseOnItem(*raw, e); }, this);
  }
  const double gap = itemGap(widths, mcAppWithMask::MASK_WIDTH);
  double x = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    items[i]->setX(x);
    x += widths[i] + gap;
  }
  if (auto* bg = getChildByName("mcBg")) {
    format::Rect b = container->localBounds();
    double right = container->x() + (container->numChildren() ? b.x + b.w : 0);
    double base = bg->localBounds().w;
    if (base > 0 && right > 0) bg->setScaleX(right / base);
  }
}

void mcApps::releaseOnItem(AppIcon& item, Event& e) {
  if (std::abs(e.stageX - _xx) > kTapTolerance) return;  // a drag, not a tap
  if (e.pointerCancelled) return;                        // a second finger: a pinch
  runtime::Runtime& rt = *runtime();
  if (auto problem = webLinkProblem(item.app_url)) {
    rt.devlog(where(item.number) + ": field 'app_url' " + *problem +
              "; not opened: " + printable(item.app_url));
    return;
  }
  std::string url = item.app_url;
  ParentGate::guard(this, [this, url] {
    if (auto* browser = runtime()->services().browser) (void)browser->open(url, "_blank");
  });
}

// ---- the strip

// The scroller moves the row; once the row is gone it reads and writes nothing.
struct mcAppWithMask::Content : runtime::ScrollContent {
  std::weak_ptr<runtime::DisplayObject> target;
  double position(bool) const override {
    auto t = target.lock();
    return t && !t->destroyed() ? t->x() : 0;
  }
  void setPosition(bool, double v) override {
    auto t = target.lock();
    if (t && !t->destroyed()) t->setX(v);
  }
  double extent(bool) const override {
    auto t = target.lock();
    if (!t || t->destroyed()) return 0;
    format::Rect b = t->localBounds();
    return b.x + b.w;
  }
};

mcAppWithMask::mcAppWithMask() = default;
mcAppWithMask::~mcAppWithMask() = default;

void mcAppWithMask::onConstruct() {
  requireChildren(*this, kChildren);
  addFrameScript(1, [this] { frame1(); });
}

void mcAppWithMask::frame1() {
  stop();
  dragging_ = false;
  runtime::Runtime& rt = *runtime();
  auto* row = getChildByName("mcApps");
  if (!row) return;
  if (auto* mask = getChildByName("mcMask")) row->setMask(mask);
  scroller_ = std::make_unique<runtime::Scroller>();
  content_ = std::make_unique<Content>();
  content_->target = row->self();
  runtime::ScrollerConfig cfg;
  cfg.viewportWidth = MASK_WIDTH;
  cfg.vertical = false;
  cfg.ease = runtime::Ease::ExpoOut;
  cfg.durationSec = 0.5;
  cfg.holdArea = 10;
  cfg.stickyEdges = false;
  scroller_->configure(content_.get(), cfg, rt.now());
  scroller_->setPositionPercent(25, rt.now());

  row->on(
      ev::kPress,
      [this](Event& e) {
        // The strip owns this gesture: the page swipe must not see it.
        e.stopPropagation();
        if (dragging_) return;
        scroller_->begin(e.stageX, e.stageY, runtime()->now());
        dragging_ = true;
      },
      this);
  row->on(
      ev::kMove,
      [this](Event& e) {
        if (dragging_) scroller_->move(e.stageX, e.stageY, runtime()->now());
      },
      this);
  rt.stage().on(
      ev::kRelease,
      [this](Event&) {
        if (!dragging_) return;
        scroller_->release(runtime()->now());
        dragging_ = false;
      },
      this);
  rt.onTick(
      this, [this] { scroller_->update(runtime()->now()); },
      [this] { return scroller_->animating() || scroller_->dragging(); });
}

}  // namespace vostrel::app
