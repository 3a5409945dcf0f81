// The display tree: objects with a transform, containers with child order,
// text fields, and movie clips whose timelines come from the symbol library.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vostrel/format/library.h"
#include "vostrel/runtime/renderer.h"

namespace vostrel::runtime {

class Runtime;
class Container;
class MovieClip;
class DisplayObject;

// Standard event types raised by the runtime.
namespace events {
inline constexpr const char* kPress = "press";      // pointer down
inline constexpr const char* kMove = "move";        // pointer move
inline constexpr const char* kRelease = "release";  // pointer up
inline constexpr const char* kTap = "tap";          // press and release on the same object
inline constexpr const char* kClick = "click";      // raised with every tap
inline constexpr const char* kChange = "change";    // an input field's text changed by the user
inline constexpr const char* kEnter = "enter";      // Return in the focused input field
inline constexpr const char* kCancel = "cancel";    // Escape in the focused input field
}  // namespace events

struct Event {
  std::string type;
  bool bubbles = false;
  bool cancelable = false;
  std::any payload;
  double stageX = 0, stageY = 0;  // pointer position, for pointer events
  // A release that ends a press another finger broke off (a pinch, a palm):
  // listeners end what the press began, but take no action on it.
  bool pointerCancelled = false;
  DisplayObject* target = nullptr;
  DisplayObject* currentTarget = nullptr;
  bool propagationStopped = false;
  bool defaultPrevented = false;

  Event() = default;
  explicit Event(std::string t, bool bubbles_ = false, bool cancelable_ = false)
      : type(std::move(t)), bubbles(bubbles_), cancelable(cancelable_) {}
  void stopPropagation() { propagationStopped = true; }
  void preventDefault() {
    if (cancelable) defaultPrevented = true;
  }
};

using Listener = std::function<void(Event&)>;
using ListenerId = std::uint64_t;

enum class ObjectKind { Container, Clip, Shape, Art, Text, Image, Bitmap, Stage };

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
 public:
  virtual ~DisplayObject();
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  ObjectKind kind() const { return kind_; }
  std::uint64_t id() const { return id_; }
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  // The library symbol this object was made from (null when made by code).
  const format::SymbolDef* symbol() const { return symbol_; }

  double x() const { return x_; }
  double y() const { return y_; }
  double scaleX() const { return scaleX_; }
  double scaleY() const { return scaleY_; }
  double rotation() const { return rotation_; }
  double alpha() const { return alpha_; }
  bool visible() const { return visible_; }
  void setX(double v);
  void setY(double v);
  void setPosition(double px, double py);
  void setScaleX(double v);
  void setScaleY(double v);
  void setScale(double v);
  void setRotation(double v);
  void setAlpha(double v);
  void setVisible(bool v);

  // Input flags: an object that does not take input is never a tap target;
  // a container whose children do not take input takes taps as a whole.
  bool mouseEnabled() const { return mouseEnabled_; }
  void setMouseEnabled(bool v) { mouseEnabled_ = v; }

  Container* parent() const { return parent_; }
  Runtime* runtime() const { return runtime_; }
  bool destroyed() const { return destroyed_; }
  bool onStage() const;
  bool isAncestorOf(const DisplayObject* o) const;

  // A mask: this object is seen only inside the mask's stage bounds; the mask
  // itself is not drawn.
  void setMask(DisplayObject* mask);
  DisplayObject* mask() const;

  Matrix localMatrix() const;
  Matrix stageMatrix() const;
  // Bounds of this object's own drawing and its children, in local units.
  virtual format::Rect localBounds() const;
  format::Rect stageBounds() const;
  void stageCentre(double& cx, double& cy) const;

  // Listeners. An owner, when given, ties the listener's life to that object:
  // once the owner is destroyed the listener never fires again.
  ListenerId on(const std::string& type, Listener fn, DisplayObject* owner = nullptr);
  void off(ListenerId id);
  bool hasListener(const std::string& type) const;
  // Dispatches to this object, then up through its ancestors when bubbling.
  void dispatchEvent(Event& e);
  void dispatchEvent(Event&& e) { dispatchEvent(e); }

  // Removes the object from its parent and ends everything tied to it:
  // its listeners, timers, tweens and voices, and those of its children.
  virtual void destroy();

  std::shared_ptr<DisplayObject> self() { return shared_from_this(); }

 protected:
  // Made as one of the kinds below; the kind tells containers and clips apart
  // (asContainer, asClip).
  explicit DisplayObject(ObjectKind kind);
  friend class Container;
  friend class Runtime;
  friend class MovieClip;
  void markDirty();
  virtual void onDestroy() {}
  void attachRuntime(Runtime* rt);

  ObjectKind kind_;
  std::uint64_t id_;
  std::string name_;
  const format::SymbolDef* symbol_ = nullptr;
  double x_ = 0, y_ = 0, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, alpha_ = 1;
  bool visible_ = true;
  bool mouseEnabled_ = true;
  bool destroyed_ = false;
  Container* parent_ = nullptr;
  Runtime* runtime_ = nullptr;
  std::weak_ptr<DisplayObject> mask_;
  bool isMask_ = false;
  int placementIndex_ = -1;  // index of the timeline placement that made it; -1: made by code

  struct ListenerEntry {
    ListenerId id;
    std::string type;
    Listener fn;
    bool hasOwner;
    std::weak_ptr<DisplayObject> owner;
  };
  std::vector<ListenerEntry> listeners_;
  void fire(Event& e);
};

using ObjectPtr = std::shared_ptr<DisplayObject>;

class Container : public DisplayObject {
 public:
  Container() : DisplayObject(ObjectKind::Container) {}

  bool mouseChildren() const { return mouseChildren_; }
  void setMouseChildren(bool v) { mouseChildren_ = v; }

  int numChildren() const { return static_cast<int>(children_.size()); }
  DisplayObject* childAt(int index) const;  // from 0, bottom first
  // The first child bearing the instance name; null when none.
  DisplayObject* getChildByName(const std::string& name) const;
  template <typename T>
  T* child(const std::string& name) const {
    return dynamic_cast<T*>(getChildByName(name));
  }
  MovieClip* clip(const std::string& name) const;
  int childIndex(const DisplayObject* c) const;
  const std::vector<ObjectPtr>& children() const { return children_; }

  // Adds on top (or at an index). A child already elsewhere is moved.
  DisplayObject* addChild(ObjectPtr c);
  DisplayObject* addChildAt(ObjectPtr c, int index);
  // Detaches without destroying; the object may be added again.
  ObjectPtr removeChild(DisplayObject* c);
  void setChildIndex(DisplayObject* c, int index);

  format::Rect localBounds() const override;
  void destroy() override;

 protected:
  // Only a clip and the stage are containers of another kind (asContainer).
  explicit Container(ObjectKind kind) : DisplayObject(kind) {}
  friend class MovieClip;
  friend class DisplayObject;
  std::vector<ObjectPtr> children_;
  bool mouseChildren_ = true;
};

// A drawable leaf made from a shape, art or image symbol, or a bitmap from code.
class Graphic : public DisplayObject {
 public:
  explicit Graphic(ObjectKind kind) : DisplayObject(kind) {}
  format::Rect localBounds() const override;
  void setBitmap(std::shared_ptr<const Bitmap> b, format::Rect box);
  std::shared_ptr<const Bitmap> bitmap() const { return bitmap_; }
  const format::Rect& bitmapBox() const { return bitmapBox_; }
  // A shape drawn by code, with a definition of its own.
  static std::shared_ptr<Graphic> makeShape(const format::ShapeDef& shape);

 private:
  std::unique_ptr<format::SymbolDef> own_;
  std::shared_ptr<const Bitmap> bitmap_;
  format::Rect bitmapBox_;
};

class TextField : public DisplayObject {
 public:
  TextField();
  const format::TextDef& style() const { return style_; }
  void setStyle(const format::TextDef& s);
  const std::string& text() const { return text_; }
  void setText(const std::string& t);
  // Text typed by the user: the restriction and length limit apply.
  void setTextFromUser(const std::string& t);
  void setRestrict(const std::string& r) { style_.restrict = r; }
  void appendText(const std::string& t) { setText(text_ + t); }
  bool focused() const { return focused_; }
  void setFocused(bool f);
  // The whole text selected, as a field offered for a new value is: what is
  // typed next replaces it. Any edit clears the selection.
  void selectAll() { setSelected(!text_.empty()); }
  bool allSelected() const { return selected_; }
  void clearSelection() { setSelected(false); }
  format::Rect localBounds() const override { return style_.box; }

  // Keeps only characters allowed by a restriction like "0-9" or "a-zA-Z ".
  static std::string applyRestrict(const std::string& text, const std::string& restrict);

 private:
  format::TextDef style_;
  std::string text_;
  void setSelected(bool s) {
    if (selected_ != s) {
      selected_ = s;
      markDirty();  // it is drawn highlighted
    }
  }
  bool focused_ = false;
  bool selected_ = false;
};

// A clip's frame script; registered by the clip's class.
using FrameScript = std::function<void()>;

class MovieClip : public Container {
 public:
  MovieClip();
  ~MovieClip() override;

  int currentFrame() const { return frame_; }
  int totalFrames() const;
  // Exact label of the current frame, empty when it has none.
  std::string currentLabel() const;
  bool hasLabel(const std::string& label) const;
  int frameOfLabel(const std::string& label) const;  // 0 when missing
  bool playing() const { return playing_; }
  bool isButton() const;
  // Whether a voice of this clip is sounding.
  bool hasVoice() const { return voiceIndex_ >= 0; }

  void play();
  void stop();
  void gotoAndStop(int frame);
  void gotoAndPlay(int frame);
  // A label the clip lacks does nothing.
  void gotoAndStop(const std::string& label);
  void gotoAndPlay(const std::string& label);
  void nextFrame() { gotoAndStop(frame_ + 1); }

  void addFrameScript(int frame, FrameScript fn);
  const format::ClipDef& def() const;
  format::Rect localBounds() const override;

  // The class constructor: runs once, after the clip's first-frame children
  // exist and before any frame script. Classes register their scripts here.
  virtual void onConstruct() {}

 protected:
  void onDestroy() override;

 private:
  friend class Runtime;
  void goTo(int frame, bool play);
  // The frame lifecycle; see movieclip.cpp for the phases.
  void arrive(int frame, bool jump);
  void placeChildren(int frame, int previous, std::vector<std::shared_ptr<MovieClip>>& born);
  void applyKeys(int frame);
  void runScript(int frame);
  void runFirstFrameScripts();
  void syncVoice();
  void stopVoice(bool log);

  int frame_ = 1;
  bool playing_ = true;
  bool everArrived_ = false;
  std::uint64_t bornTick_ = 0;
  std::uint64_t jumpedTick_ = 0;
  std::map<int, FrameScript> scripts_;
  // Instance of each placement of the definition, by placement index.
  std::vector<std::weak_ptr<DisplayObject>> placed_;
  // Newly created child clips whose first-frame scripts are still to run.
  std::vector<std::weak_ptr<MovieClip>> pendingFirst_;
  // The voice sounding for this clip.
  int voiceIndex_ = -1;
  std::uint64_t voiceHandle_ = 0;
};

class Stage : public Container {
 public:
  Stage() : Container(ObjectKind::Stage) {}
  double stageWidth = 750;
  double stageHeight = 1334;
  format::Rect localBounds() const override { return {0, 0, stageWidth, stageHeight}; }
};

// The object as a container (a plain one, a clip or the stage) or as a clip,
// or null, told by its kind, which only those classes give: the walks over
// the whole stage that every frame makes need no dynamic_cast.
inline bool isContainerKind(ObjectKind k) {
  return k == ObjectKind::Container || k == ObjectKind::Clip || k == ObjectKind::Stage;
}
inline Container* asContainer(DisplayObject* o) {
  return o && isContainerKind(o->kind()) ? static_cast<Container*>(o) : nullptr;
}
inline const Container* asContainer(const DisplayObject* o) {
  return o && isContainerKind(o->kind()) ? static_cast<const Container*>(o) : nullptr;
}
inline MovieClip* asClip(DisplayObject* o) {
  return o && o->kind() == ObjectKind::Clip ? static_cast<MovieClip*>(o) : nullptr;
}
inline const MovieClip* asClip(const DisplayObject* o) {
  return o && o->kind() == ObjectKind::Clip ? static_cast<const MovieClip*>(o) : nullptr;
}

// Finds a child by a dot-separated chain of names below `from`. A segment
// "#K" is the K-th child (from 1); a segment no child bears as its name
// matches the first child made from a symbol of that name.
DisplayObject* findPath(DisplayObject* from, const std::string& path);

}  // namespace vostrel::runtime
