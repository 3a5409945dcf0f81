/*
 * Puts a full-app overlay together from named children of the library's symbol and keeps what it
 * shows in step with the stored progress and the reading choices. Opening goes through the adult
 * check, then creates the page, remembers it in `open_` and adds it to the root; its first frame
 * wires the taps. A tap that changes a choice or resets the progress ends in refresh(), which
 * counts the chapters afresh, redraws the chart and sets the buttons from the values in force. The
 * page keeps no copy of those values, so a change made elsewhere shows only at the next refresh().
 */
#include "ui/parents_page.h"

#include <algorithm>
#include <cmath>

#include "brimlet.h"
#include "clips/reading_along.h"
#include "named_children.h"
#include "ui/parent_gate.h"
#include "vostrel/app/app.h"

namespace vostrel::app {

using runtime::Event;
namespace ev = runtime::events;

namespace {

constexpr std::uint32_t kTeal = 0x0F766E;
constexpr std::uint32_t kOrange = 0xEA580C;
constexpr std::uint32_t kGold = 0xF59E0B;
constexpr std::uint32_t kInk = 0x1F2937;
constexpr std::uint32_t kGrid = 0xE5E7EB;

std::shared_ptr<runtime::Graphic> box(double x, double y, double w, double h, std::uint32_t rgb,
                                      format::ShapeType type = format::ShapeType::Rect) {
  format::ShapeDef s;
  s.type = type;
  s.box = {0, 0, w, h};
  s.radius = type == format::ShapeType::RoundRect ? std::min(w, h) / 3 : 0;
  s.fill = format::Colour{rgb, 1.0};
  auto g = runtime::Graphic::makeShape(s);
  g->setPosition(x, y);
  g->setMouseEnabled(false);
  return g;
}

// The face defaults to Latin, so text with Hindi in it has to pass the Hindi face itself, as the
// chart's legend does.
std::shared_ptr<runtime::TextField> label(double x, double y, double w, double h,
                                          const std::string& text, double size,
                                          format::FontFace face = format::FontFace::Latin,
                                          format::Align align = format::Align::Center) {
  auto t = std::make_shared<runtime::TextField>();
  format::TextDef d;
  d.box = {0, 0, w, h};
  d.face = face;
  d.size = size;
  d.colour = format::Colour{kInk, 1.0};
  d.align = align;
  t->setStyle(d);
  t->setText(text);
  t->setPosition(x, y);
  t->setMouseEnabled(false);
  return t;
}

// A whole of 0 gives 0 instead of a division by zero, and a part above the whole counts as the
// whole. 2 of 3 gives 67, 5 of 4 gives 100.
int percent(int part, int whole) {
  return whole <= 0 ? 0 : static_cast<int>(std::lround(100.0 * std::min(part, whole) / whole));
}

}  // namespace

// Walks the labels "_1", "_2" and so on until one is missing, so the numbers must run without a
// gap: chapters after a gap would not be counted. With 40 frames, "_1" at 5 and "_2" at 12,
// chapter 1 has pages 5 to 11 and chapter 2 has pages 12 to 39. A library without mcCon gives an
// empty list.
std::vector<ChapterProgress> chapterProgress(const format::Library& lib, const Progress& p) {
  std::vector<ChapterProgress> out;
  const format::SymbolDef* con = lib.find("mcCon");
  if (!con) return out;
  const format::ClipDef& book = con->clip;
  const int lastLesson = book.totalFrames - 1;  // the support page closes the book
  for (int n = 1;; ++n) {
    const int first = book.frameOf("_" + std::to_string(n));
    if (first == 0) break;
    const int next = book.frameOf("_" + std::to_string(n + 1));
    ChapterProgress c;
    c.number = n;
    c.firstPage = first;
    // For the last chapter `next` is 0, as no label follows, and its pages run to the last lesson.
    c.lastPage = next > first ? next - 1 : lastLesson;
    for (int page = c.firstPage; page <= c.lastPage; ++page) {
      ++c.pages;
      if (p.timesOpened(page) > 0) ++c.pagesOpened;
      // The page's items: the segments of its first and second recitation clips.
      int items = 0;
      // A child counts on each page of its frame range, so a clip that spans several pages adds
      // its segments to every one of them.
      for (const auto& child : book.children)
        if ((child.name == "mcSound1" || child.name == "mcSound2") && child.from <= page &&
            page <= child.to)
          if (const auto* clip = lib.find(child.symbol))
            items += static_cast<int>(clip->clip.endFrames.size());
      const auto& heard = p.heard(page);
      const int heardHere = static_cast<int>(std::count_if(heard.begin(), heard.end(), [](int s) {
        return s <= 2 * kProgressMaxSegment;  // the alphabet clip's items are not the page's
      }));
      c.items += items;
      // Capped page by page, so that a surplus on one page cannot hide items not heard on another:
      // 6 heard of 4 counts as 4.
      c.itemsHeard += std::min(heardHere, items);
    }
    c.quizStar = p.hasStar(StarKind::Quiz, n);
    c.bestQuiz = p.bestQuiz(n);
    out.push_back(c);
  }
  return out;
}

// ---- opening and closing

bool ParentsPage::isOpen() {
  // A destroyed page can still be held by someone else, so a successful lock alone does not mean
  // that it is open.
  auto page = open_.lock();
  return page && !page->destroyed();
}

void ParentsPage::open(runtime::DisplayObject* origin) {
  if (isOpen()) return;
  ParentGate::guardAlways(origin, [] {
    Brimlet* root = Brimlet::getInstance();
    runtime::Runtime* rt = root ? root->runtime() : nullptr;
    // Asked again, because the adult check takes time and the page may have been opened, or the
    // root gone, since the first test.
    if (!rt || isOpen()) return;
    auto page = std::dynamic_pointer_cast<ParentsPage>(rt->create("ParentsPage"));
    if (!page) {
      rt->fault("the library has no ParentsPage of the parents' page class");
      return;
    }
    // Only once the page exists, so that a failed creation leaves the sound playing.
    Brimlet::stopAllSound();
    // Set before the page is added, so that isOpen() is already true while it starts.
    open_ = page;
    rt->devlog("parents' page open");
    rt->addAndStart(root, page);
  });
}

void ParentsPage::close() {
  if (destroyed() || !runtime()) return;
  runtime()->devlog("parents' page closed");
  // From here isOpen() is false, although the page itself lives on until the timer has run.
  open_.reset();
  // A timer of its own, so that the page is not taken away in the middle of
  // the tap that closes it.
  runtime()->setTimeout(this, 0, [this] { destroy(); });
}

void ParentsPage::onConstruct() {
  requireChildren(*this, kChildren);
  addFrameScript(1, [this] { frame1(); });
}

void ParentsPage::frame1() {
  stop();
  auto wire = [this](const std::string& path, std::function<void()> f) {
    // A name, or "a.b": the child b of the child a.
    runtime::DisplayObject* o = nullptr;
    if (auto dot = path.find('.'); dot == std::string::npos)
      o = namedChild(*this, path);
    else if (auto* c = dynamic_cast<runtime::Container*>(namedChild(*this, path.substr(0, dot))))
      o = namedChild(*c, path.substr(dot + 1));
    // A child that is not found is passed over here, and the other controls still get their taps.
    if (o)
      o->on(
          ev::kTap, [f = std::move(f)](Event&) { f(); }, this);
  };
  wire("btnClose", [this] { close(); });
  wire("btnRepeat0", [this] { choose("repeats", "until-stopped"); });
  wire("btnRepeat3", [this] { choose("repeats", "3"); });
  wire("btnRepeat5", [this] { choose("repeats", "5"); });
  // The three switches read the present value when tapped, not when wired, so each tap sends the
  // opposite of what is in force.
  wire("mcSlowChoice", [this] { choose("tortoise", ReadingAlong::slowAtStart ? "off" : "on"); });
  wire("mcLoopChoice", [this] { choose("loop", ReadingAlong::loopAtStart ? "off" : "on"); });
  wire("mcRowsChoice", [this] { choose("rows", ReadingAlong::rowControls ? "off" : "on"); });
  // This only shows the question; the progress is erased by the Yes button alone.
  wire("btnReset", [this] {
    if (auto* c = namedChild(*this, "mcConfirm")) c->setVisible(true);
  });
  wire("mcConfirm.btnNo", [this] {
    if (auto* c = namedChild(*this, "mcConfirm")) c->setVisible(false);
  });
  wire("mcConfirm.btnYes", [this] {
    if (auto* c = namedChild(*this, "mcConfirm")) c->setVisible(false);
    if (Brimlet* root = Brimlet::getInstance()) {
      root->progress().reset();
      runtime()->devlog("progress: reset by a parent");
    }
    refresh();
  });
  refresh();
}

// setParentSetting returns an empty string on success and otherwise the reason. The refresh
// follows in both cases, so after a refusal the buttons show the value still in force, not the one
// tapped.
void ParentsPage::choose(const std::string& name, const std::string& value) {
  std::string why = setParentSetting(name, value);
  if (!why.empty()) runtime()->fault("parents' page: " + why);
  refresh();
}

// ---- what it shows

void ParentsPage::refresh() {
  Brimlet* root = Brimlet::getInstance();
  if (!root || !runtime()) return;
  const Progress& p = root->progress();
  auto chapters = chapterProgress(runtime()->library(), p);
  drawChart(chapters);

  // Frame 2 is the chosen look, frame 1 the other.
  auto frameOf = [this](const char* name, bool on) {
    if (auto* c = namedClip(*this, name)) c->gotoAndStop(on ? 2 : 1);
  };
  // All three compare the same value, so at most one is lit; a count other than 0, 3 or 5 lights
  // none.
  frameOf("btnRepeat0", ReadingAlong::repeats == 0);
  frameOf("btnRepeat3", ReadingAlong::repeats == 3);
  frameOf("btnRepeat5", ReadingAlong::repeats == 5);
  frameOf("mcSlowChoice", ReadingAlong::slowAtStart);
  frameOf("mcLoopChoice", ReadingAlong::loopAtStart);
  frameOf("mcRowsChoice", ReadingAlong::rowControls);

  const int minutes = static_cast<int>(std::lround(p.msThisWeek() / 60'000));
  std::string summary = "इस हफ़्ते · This week: " + std::to_string(minutes) + " मिनट (min)\n" +
                        "लिखे अक्षर · Letters traced: " + std::to_string(p.lettersTraced().size()) +
                        "/" + std::to_string(kProgressLetters) + "\nक्विज़ · Quiz: ";
  std::string quiz;
  // Only chapters with a result are listed, for example "1: 8/10, 3: 9/10".
  for (const auto& c : chapters)
    if (c.bestQuiz) {
      if (!quiz.empty()) quiz += ", ";
      quiz += std::to_string(c.number) + ": " + std::to_string(c.bestQuiz->score) + "/" +
              std::to_string(c.bestQuiz->rounds);
    }
  summary += quiz.empty() ? "अभी कोई नहीं · none yet" : quiz;
  if (auto* t = child<runtime::TextField>("txtSummary")) t->setText(summary);
  if (auto* t = child<runtime::TextField>("txtLegend"))
    t->setText("हर अध्याय में कितना हुआ (%) · Each chapter, in per cent");
}

// Empties mcChart before drawing, or each refresh would pile a new chart on the old one. Anything
// the library places inside mcChart is therefore lost at the first drawing.
void ParentsPage::drawChart(const std::vector<ChapterProgress>& chapters) {
  auto* chart = dynamic_cast<runtime::Container*>(getChildByName("mcChart"));
  if (!chart) return;
  while (chart->numChildren() > 0) chart->removeChild(chart->children().back().get());
  // The legend along the top, the bars from the base line up, the chapter
  // numbers under it, a gold dot over a chapter whose quiz star was earned.
  const double top = 80, base = 280, height = base - top;
  chart->addChild(box(20, 18, 26, 26, kTeal));
  chart->addChild(label(54, 10, 280, 42, "पेज खोले · Pages opened", 24, format::FontFace::Hindi,
                        format::Align::Left));
  chart->addChild(box(340, 18, 26, 26, kOrange));
  chart->addChild(
      label(374, 10, 140, 42, "सुने · Heard", 24, format::FontFace::Hindi, format::Align::Left));
  chart->addChild(box(516, 18, 26, 26, kGold, format::ShapeType::Ellipse));
  chart->addChild(
      label(550, 10, 136, 42, "सितारा · Star", 24, format::FontFace::Hindi, format::Align::Left));
  // The lines for 0, 50 and 100 per cent, at y 280, 180 and 80; added before the bars, so that the
  // bars lie over them.
  for (double f : {0.0, 0.5, 1.0}) chart->addChild(box(16, base - f * height, 658, 2, kGrid));
  // The legend and the grid stay without chapters; going on would divide by zero.
  if (chapters.empty()) return;
  // 16 is left free at each side, so 658 is shared out. Ten chapters get columns of 65.8 and bars
  // of the full 18; twenty get columns of 32.9 and bars of 13.45.
  const double column = (kChartWidth - 32) / static_cast<double>(chapters.size());
  const double bar = std::min(18.0, column / 2 - 3);
  for (size_t i = 0; i < chapters.size(); ++i) {
    const auto& c = chapters[i];
    // The middle of the column: the teal bar ends 1 to its left and the orange one starts 1 to its
    // right.
    const double x = 16 + column * static_cast<double>(i) + column / 2;
    // Three of four pages opened is 75 per cent, a bar 150 high whose top is at y 130.
    const double opened = height * percent(c.pagesOpened, c.pages) / 100.0;
    const double heard = height * percent(c.itemsHeard, c.items) / 100.0;
    // A bar of nothing still shows as a sliver on the base line.
    chart->addChild(
        box(x - bar - 1, base - std::max(opened, 3.0), bar, std::max(opened, 3.0), kTeal));
    chart->addChild(box(x + 1, base - std::max(heard, 3.0), bar, std::max(heard, 3.0), kOrange));
    chart->addChild(label(x - column / 2, base + 4, column, 40, std::to_string(c.number), 24));
    if (c.quizStar)
      chart->addChild(box(x - 9, top - 22, 18, 18, kGold, format::ShapeType::Ellipse));
  }
}

}  // namespace vostrel::app
