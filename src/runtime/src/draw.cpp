// The draw list: the visible display tree flattened into what a renderer
// draws, with faded containers grouped where what they hold overlaps.
#include <algorithm>
#include <cmath>

#include "vostrel/runtime/runtime.h"

namespace vostrel::runtime {

// ---- drawing

void Runtime::buildDrawList(DisplayObject* o, const Matrix& parentM, double alpha, bool hasClip,
                            format::Rect clip, DrawList& out) {
  // A skipped object takes its whole subtree with it. Mask objects are not drawn; they count only
  // through the bounds read below.
  if (!o->visible() || o->destroyed() || o->isMask_) return;
  double a = alpha * o->alpha();
  if (a <= 0) return;
  Matrix m = o->kind() == ObjectKind::Stage ? parentM : parentM * o->localMatrix();
  if (DisplayObject* mk = o->mask()) {
    // A mask clips by its bounding rectangle on the stage, not by its outline. Nested clips
    // intersect: a clip spanning x 0 to 100 and a mask at x 80, 50 wide, leave x 80, width 20.
    // Rectangles that miss each other give a zero-size clip, and hasClip stays true so that it is
    // not taken for no clip at all.
    format::Rect r = mk->stageBounds();
    if (hasClip) {
      double x0 = std::max(r.x, clip.x), y0 = std::max(r.y, clip.y);
      double x1 = std::min(r.x + r.w, clip.x + clip.w), y1 = std::min(r.y + r.h, clip.y + clip.h);
      r = {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
    }
    clip = r;
    hasClip = true;
  }
  auto push = [&](DrawItem item) {
    item.m = m;
    item.alpha = a;
    item.hasClip = hasClip;
    item.clip = clip;
    item.id = o->id();
    out.items.push_back(std::move(item));
  };
  switch (o->kind()) {
    case ObjectKind::Shape: {
      DrawItem it;
      it.kind = DrawKind::Shape;
      it.shape = &o->symbol()->shape;
      push(std::move(it));
      break;
    }
    case ObjectKind::Art:
    case ObjectKind::Image:
    case ObjectKind::Bitmap: {
      auto* g = static_cast<Graphic*>(o);
      DrawItem it;
      // A bitmap set on the graphic takes precedence over its symbol. With neither, nothing is
      // pushed.
      if (g->bitmap()) {
        it.kind = DrawKind::Bitmap;
        it.bitmap = g->bitmap();
        it.bitmapBox = g->bitmapBox();
      } else if (o->symbol() && o->kind() == ObjectKind::Art) {
        it.kind = DrawKind::Art;
        it.art = &o->symbol()->art;
      } else if (o->symbol()) {
        it.kind = DrawKind::Image;
        it.image = &o->symbol()->image;
      } else {
        break;
      }
      push(std::move(it));
      break;
    }
    case ObjectKind::Text: {
      auto* t = static_cast<TextField*>(o);
      DrawItem it;
      it.kind = DrawKind::Text;
      it.text = &t->style();
      it.content = t->text();
      it.focused = t->focused();
      it.selected = it.focused && t->allSelected();
      push(std::move(it));
      break;
    }
    default:
      break;
  }
  auto* c = dynamic_cast<Container*>(o);
  if (!c) return;
  // No group is needed at full opacity. The stage passes its own opacity down to its children
  // instead of opening a group.
  if (a >= 1 || o->kind() == ObjectKind::Stage) {
    for (const auto& ch : c->children()) buildDrawList(ch.get(), m, a, hasClip, clip, out);
    return;
  }
  // A faded container: its children are drawn at their own opacity into a
  // group, which closeGroup keeps only where they overlap.
  const size_t begin = out.items.size();
  DrawItem group;
  group.kind = DrawKind::BeginGroup;
  group.alpha = a;
  group.hasClip = hasClip;
  group.clip = clip;
  group.id = o->id();
  out.items.push_back(std::move(group));
  // Children start again from opacity 1 because the group carries a; passing a down as well would
  // fade them twice.
  for (const auto& ch : c->children()) buildDrawList(ch.get(), m, 1.0, hasClip, clip, out);
  closeGroup(begin, out);
}

namespace {

// Above this many things to draw, a faded container is a group without
// looking for overlaps.
constexpr size_t kMaxOverlapChecks = 64;

}  // namespace

// Closes the group opened at out.items[begin]: sets its extents and appends
// its end, or dissolves it when what it holds does not overlap (each item,
// and each group nested in it, then takes the group's opacity itself).
void Runtime::closeGroup(size_t begin, DrawList& out) {
  auto& items = out.items;
  // The group's direct members: items and nested groups, with their extents.
  std::vector<std::pair<size_t, format::Rect>> members;
  for (size_t i = begin + 1; i < items.size(); ++i) {
    const DrawItem& it = items[i];
    if (it.kind == DrawKind::BeginGroup) {
      // A nested group was closed before this one, so its clip already holds the extents of its
      // contents, and it counts as a single member.
      members.emplace_back(i, it.clip);
      for (int depth = 1; depth > 0;) {
        // Skips to the matching EndGroup, counting groups inside it. i stops on that end and the
        // outer loop steps past it.
        const DrawKind k = items[++i].kind;
        depth += k == DrawKind::BeginGroup ? 1 : k == DrawKind::EndGroup ? -1 : 0;
      }
      continue;
    }
    TextSize measured;
    Renderer* renderer = platform_.renderer;
    // Text is measured only when there is a renderer and something to measure; otherwise
    // stageExtents gets null.
    const bool measure = it.kind == DrawKind::Text && it.text && renderer && !it.content.empty();
    if (measure) measured = renderer->measureText(*it.text, it.content);
    members.emplace_back(i, stageExtents(it, measure ? &measured : nullptr));
  }
  // Up to 64 members are compared pairwise, at most 2016 tests; with 65 or more the group is kept
  // untested.
  bool overlaps = members.size() > kMaxOverlapChecks;
  for (size_t i = 0; i < members.size() && !overlaps; ++i)
    for (size_t j = i + 1; j < members.size() && !overlaps; ++j)
      overlaps = platform::overlaps(members[i].second, members[j].second);
  DrawItem& group = items[begin];
  if (!overlaps) {
    // With no overlap, fading the members one by one looks the same as fading the group: an item
    // at 0.8 in a group at 0.5 gets 0.4. For a nested group only its BeginGroup is changed, since
    // that carries the opacity of its contents. An empty group has no overlap either and vanishes
    // here.
    for (const auto& [index, extents] : members) items[index].alpha *= group.alpha;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(begin));
    return;
  }
  format::Rect extents;
  for (const auto& member : members) extents = unite(extents, member.second);
  group.hasClip = true;
  // Replaces the inherited clip with the united extents, which an enclosing closeGroup reads as
  // this group's size. The items inside keep their own clips.
  group.clip = extents;
  DrawItem end;
  end.kind = DrawKind::EndGroup;
  // The id is copied before push_back, which may move the storage and leave `group` dangling.
  end.id = group.id;
  items.push_back(std::move(end));
}

// Items point into symbols and text styles instead of copying them, so the list must be used
// before those objects change or go away.
DrawList Runtime::drawList() {
  DrawList list;
  list.stageWidth = stage_->stageWidth;
  list.stageHeight = stage_->stageHeight;
  buildDrawList(stage_.get(), Matrix{}, 1.0, false, {}, list);
  return list;
}

namespace {

// Deeper than this, a preview stops: a library's clips nest a few levels.
constexpr int kMaxPreviewDepth = 16;

}  // namespace

void Runtime::previewPlacements(const format::ClipDef& clip, int frame, const Matrix& parent,
                                int depth, DrawList& out) const {
  // The clip asked for is depth 0, so this also ends the recursion for a clip that contains
  // itself.
  if (depth > kMaxPreviewDepth) return;
  const format::Rect stage{0, 0, out.stageWidth, out.stageHeight};
  for (const format::Placement& p : clip.children) {
    // The limit covers the whole list, not one clip: after a nested call fills it, the callers
    // stop here too.
    if (out.items.size() >= kMaxPreviewItems) return;
    // A placement covers its frames from `from` to `to`, both included.
    if (frame < p.from || frame > p.to || !p.visible || p.alpha <= 0) continue;
    const format::SymbolDef* sd = lib_->find(p.symbol);
    if (sd == nullptr) continue;
    const Matrix m = parent * Matrix::fromProps(p.x, p.y, p.scaleX, p.scaleY, p.rotation);
    DrawItem item;
    item.m = m;
    format::Rect box;
    switch (sd->kind) {
      case format::SymbolKind::Clip:
        // Nested clips are shown at their first frame, whatever frame the outer clip is asked for.
        // The continue goes on to the next placement, as a clip adds no item of its own.
        previewPlacements(sd->clip, 1, m, depth + 1, out);
        continue;
      case format::SymbolKind::Shape:
        item.kind = DrawKind::Shape;
        item.shape = &sd->shape;
        box = sd->shape.box;
        break;
      case format::SymbolKind::Art:
        item.kind = DrawKind::Art;
        item.art = &sd->art;
        box = sd->art.box;
        break;
      case format::SymbolKind::Text:
        item.kind = DrawKind::Text;
        item.text = &sd->text;
        // The text comes from the library symbol, not from a live text field.
        item.content = sd->text.text;
        box = sd->text.box;
        break;
      case format::SymbolKind::Image:
        item.kind = DrawKind::Image;
        item.image = &sd->image;
        box = sd->image.box;
        break;
      case format::SymbolKind::Sound:
        continue;
    }
    // Items wholly off the stage are left out and do not count towards the limit.
    if (!platform::overlaps(transformed(m, box), stage)) continue;
    out.items.push_back(std::move(item));
  }
}

// Works from the clip's definition and its present place on the stage, without moving its
// playhead. Frames count from 1; a frame out of range, or a clip without a symbol, gives an empty
// list that still has the stage size.
DrawList Runtime::previewFrame(const MovieClip& clip, int frame) const {
  DrawList list;
  list.stageWidth = stage_->stageWidth;
  list.stageHeight = stage_->stageHeight;
  if (clip.symbol() == nullptr || frame < 1 || frame > clip.totalFrames()) return list;
  previewPlacements(clip.def(), frame, clip.stageMatrix(), 0, list);
  return list;
}

}  // namespace vostrel::runtime
