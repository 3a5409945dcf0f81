// The runtime: one thread, a clock that the host drives, the stage and its
// tree, frames and timers in time order, tweens, input and sound.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vostrel/format/library.h"
#include "vostrel/platform/platform.h"
#include "vostrel/runtime/display.h"
#include "vostrel/runtime/ease.h"
#include "vostrel/runtime/log.h"
#include "vostrel/runtime/renderer.h"
#include "vostrel/runtime/sound.h"

namespace vostrel::runtime {

using TimerId = std::uint64_t;
using TweenId = std::uint64_t;

// A timer object in the manner of a repeating or one-shot timer: `delay` ms
// between ticks, `repeatCount` ticks (0: forever). It dies with its owner.
class Timer {
 public:
  Timer(Runtime* rt, double delayMs, int repeatCount);
  ~Timer();
  void start();
  void stop();
  void reset();  // stop and set the count back to 0
  bool running() const { return running_; }
  int currentCount() const { return count_; }
  double delay() const { return delay_; }
  int repeatCount() const { return repeat_; }
  std::function<void()> onTimer;
  std::function<void()> onComplete;

 private:
  friend class Runtime;
  Runtime* rt_;
  double delay_;
  int repeat_;
  int count_ = 0;
  bool running_ = false;
  TimerId scheduled_ = 0;
  std::weak_ptr<DisplayObject> owner_;
};

enum class TweenProp { X, Y, Alpha, ScaleX, ScaleY, Scale };

struct TweenTarget {
  TweenProp prop;
  double to;
};

using ClassFactory = std::function<std::shared_ptr<MovieClip>()>;

// Debug tallies of callbacks tied to an owner (timers, tick listeners, tween
// ends, frame scripts): how many were dropped because the owner had died, and
// how many were about to run although it had. The second must stay 0.
struct OwnerCallbackCounts {
  std::uint64_t skippedDeadOwner = 0;
  std::uint64_t ranOnDestroyed = 0;
};

struct RuntimeCounts {
  int timers = 0;
  int tweens = 0;
  int tickListeners = 0;
  int voices = 0;
  int objects = 0;
};

enum class PointerPhase { Down, Move, Up };

// An object on the stage a finger can operate, for a host that mirrors the
// stage's controls to a screen reader.
struct TapTarget {
  std::weak_ptr<DisplayObject> object;
  format::Rect bounds;  // stage units
  std::string label;
  // A control that acts only when kept pressed this long (its clip's data
  // "holdMs"); 0 for one a tap operates.
  double holdMs = 0;
};

// Shown when it and every ancestor are visible and it is on the stage.
bool shownOnStage(const DisplayObject* o);

class Runtime {
 public:
  explicit Runtime(std::shared_ptr<const format::Library> lib);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  const format::Library& library() const { return *lib_; }
  double frameRate() const { return lib_->frameRate; }
  Stage& stage() { return *stage_; }
  MovieClip* root() const { return root_.get(); }

  // The host's platform: renderer, snapshotter, sound backend, clock and
  // services (see vostrel/platform/platform.h), attached before the app
  // starts. A later attach replaces all of it.
  void attach(const platform::Platform& platform);
  const platform::Platform& platform() const { return platform_; }
  Renderer* renderer() const { return platform_.renderer; }
  Snapshotter* snapshotter() const { return platform_.snapshotter; }
  // The app's services; an empty set (no service present) when the host
  // attached none.
  const platform::Services& services() const;
  SoundManager& sound() { return sound_; }
  // Hands the sound backend the recordings of the library sounds `coming`
  // names (what the app expects to play as the stage changes: a few, made
  // ready first), then those of the voices on the stage in display order, so
  // that it can make them ready while idle (the sound manager passes the
  // list on only when it changed).
  void prepareStageSounds(const std::vector<std::string>& coming = {});
  EventLog& log() { return log_; }
  void devlog(const std::string& line) { log_.add("devlog " + line); }
  void seed(std::uint64_t s) { rng_.seed(s); }
  double random();  // uniform in [0, 1)

  // Classes linked to symbols by name.
  void registerClass(const std::string& className, ClassFactory f);
  // Makes an instance of a symbol (a clip with its frame-1 children and its
  // class constructed; its first-frame scripts run when it is placed by a
  // timeline or, for objects made by code, by `addAndStart`).
  ObjectPtr create(const std::string& symbol);
  // Adds an object made by `create` to a container and runs its first-frame scripts.
  DisplayObject* addAndStart(Container* parent, const ObjectPtr& obj);

  // Creates the root clip from `symbol`, puts it on the stage and runs its
  // first frame.
  MovieClip* start(const std::string& symbol);

  // Time. `now` is in milliseconds since the runtime was made.
  double now() const { return now_; }
  std::uint32_t getTimer() const { return static_cast<std::uint32_t>(now_); }
  // Advances the clock by `ms`: frames and timers run in time order (a timer
  // due at the same moment as a frame runs first).
  void advance(double ms);
  // Advances to the attached clock's time; nothing without a clock or when
  // the clock has not passed `now`.
  void advanceToClock();
  std::uint64_t tickCount() const { return tick_; }
  // True when no clip on the stage plays, no tween runs and no tick listener
  // is busy: only timers (or input) can change anything.
  bool idle();
  // When the host must next call `advance`: the next frame while anything
  // moves, else the next timer due; infinity when nothing is scheduled.
  double nextWakeMs();

  // One-shot and repeating callbacks tied to an owner (null: the runtime).
  TimerId setTimeout(DisplayObject* owner, double ms, std::function<void()> fn);
  TimerId setInterval(DisplayObject* owner, double ms, std::function<void()> fn);
  void cancelTimer(TimerId id);
  // Timer objects: made by the runtime, tied to an owner.
  std::shared_ptr<Timer> makeTimer(DisplayObject* owner, double delayMs, int repeatCount);

  // Tweens of one object's properties from their current values.
  TweenId tween(DisplayObject* target, const std::vector<TweenTarget>& to, double durationMs,
                Ease ease, std::function<void()> onComplete = {});
  TweenId tweenFromTo(DisplayObject* target, TweenProp prop, double from, double to,
                      double durationMs, Ease ease, std::function<void()> onComplete = {});
  void cancelTween(TweenId id);
  void cancelTweensOf(DisplayObject* target);
  bool tweening(DisplayObject* target) const;

  // Called on every frame tick after the clips have advanced. `busy` says
  // whether the listener has work to do now (a throw running, a highlight
  // showing); a listener without it always counts as busy. Frames in which
  // nothing plays, tweens or is busy change nothing and may be skipped.
  ListenerId onTick(DisplayObject* owner, std::function<void()> fn,
                    std::function<bool()> busy = {});
  // Called when a clip's voice is known never to sound (the backend's
  // failed()), so the app can end the reading it belongs to (its ring, its
  // pause button). A clip whose voice has still failed afterwards goes on to
  // the last frame of the voice's span.
  void onVoiceFailed(std::function<void()> fn) { voiceFailed_ = std::move(fn); }
  void offTick(ListenerId id);

  // Input in stage units. Each pointer event runs one hit test and goes to
  // the object found, which the call returns (the stage when nothing takes
  // input there; null when a handler destroyed it). A press on an input
  // field focuses it, a press anywhere else leaves the focused field.
  DisplayObject* pointer(PointerPhase phase, double x, double y);
  DisplayObject* pointerDown(double x, double y) { return pointer(PointerPhase::Down, x, y); }
  DisplayObject* pointerMove(double x, double y) { return pointer(PointerPhase::Move, x, y); }
  DisplayObject* pointerUp(double x, double y) { return pointer(PointerPhase::Up, x, y); }
  // Touch points, by the platform's id of each finger, in stage units. The
  // first finger down while none is, until it lifts, is the primary point.
  // In single-touch mode (which the app asks for at start) only the primary
  // point is passed on as pointer input and other fingers are dropped
  // (null); otherwise every point is. Returns what the point hit.
  // In single-touch mode a second finger down also cancels the primary
  // point's press: it is released where it last was with the event's
  // pointerCancelled set and no tap, and the fingers pass nothing more until
  // all of them have lifted. Two fingers are a pinch, not a swipe or a tap.
  DisplayObject* touch(PointerPhase phase, std::int64_t id, double x, double y);
  // Fingers on the glass now, passed on or not.
  int touchesDown() const { return static_cast<int>(touchesDown_.size()); }
  DisplayObject* touchDown(std::int64_t id, double x, double y) {
    return touch(PointerPhase::Down, id, x, y);
  }
  DisplayObject* touchMove(std::int64_t id, double x, double y) {
    return touch(PointerPhase::Move, id, x, y);
  }
  DisplayObject* touchUp(std::int64_t id, double x, double y) {
    return touch(PointerPhase::Up, id, x, y);
  }
  void setSingleTouch(bool on) { singleTouch_ = on; }
  bool singleTouch() const { return singleTouch_; }
  // The topmost object that takes input at a stage point (the stage when none).
  DisplayObject* hitTest(double x, double y);
  // The objects that act on a tap or a release (they listen for one), those
  // that must be held (a press listener and a clip data "holdMs") and input
  // fields, that are shown and take a tap at their centre (tapIfReachable
  // would reach them), in the order they are drawn. One that holds such
  // objects is a surface, not a control, and is left out. Each is named by
  // its clip's data "label" (an input field by its own "label") or else by
  // the texts shown inside it, joined by blanks; one without a name is left
  // out. Nothing is kept: call it when the stage has changed.
  std::vector<TapTarget> tapTargets();
  // Taps `o` at its stage centre, through hit testing, when a finger could:
  // it is shown and nothing else takes the tap there. Returns whether it did.
  bool tapIfReachable(DisplayObject* o);
  // Presses `o` at its stage centre as tapIfReachable taps it, keeps the
  // press for `ms` of the runtime's time and then lets go there: a control
  // that must be held, operated by one activation. The release comes after
  // any timer the press itself set for the same moment.
  bool holdIfReachable(DisplayObject* o, double ms);

  // The input field that takes typed text. It is focused by a press on it
  // or by the app (a dialog that opens with its field ready), and left by a
  // press elsewhere, by `cancel`, or when it is no longer shown. Hosts show
  // the platform's keyboard while there is one and forward keys to it.
  TextField* focusedField();
  void focus(TextField* field);
  void blur();
  // Counts every change of the focused field, so that a host sees a new
  // focus even on the same field.
  std::uint64_t focusChanges() const { return focusChanges_; }
  // Typed text (UTF-8) added at the end, or in place of the whole text while
  // it is selected; the field's restriction and length limit apply and a
  // change raises the field's change event. False when no field is focused.
  bool typeText(std::string_view utf8);
  // Deletes the last character (a whole UTF-8 sequence), or the whole text
  // while it is selected.
  bool deleteChar();
  // The whole text, as a platform's own text box holds it after an edit.
  bool setFocusedText(const std::string& text);
  // Return: the field's enter event (its owner decides what that does).
  bool submit();
  // Escape: the field's cancel event, then the field is left.
  bool cancel();

  // Drawing.
  DrawList drawList();
  // What `clip` would draw at `frame` as its timeline places things, read
  // from the library alone: nothing is made, no script runs, and what code
  // adds or changes once the frame is entered is not in it. Clips placed
  // there show their first frame; items wholly off the stage are left out,
  // and so are those past kMaxPreviewItems. Ids are 0 (no object is behind
  // an item), masks and opacity are not applied. For a renderer to prepare
  // the pictures and layouts of a frame about to be shown.
  DrawList previewFrame(const MovieClip& clip, int frame) const;
  static constexpr std::size_t kMaxPreviewItems = 2000;
  std::uint64_t revision() const { return revision_; }

  RuntimeCounts counts() const;
  const OwnerCallbackCounts& ownerCallbackCounts() const { return ownerCalls_; }

  // Reports a fault of content or code without stopping the app.
  void fault(const std::string& message);
  // The first kMaxKeptFaults faults; later ones are only counted.
  const std::vector<std::string>& faults() const { return faults_; }
  std::size_t faultsDropped() const { return faultsDropped_; }
  static constexpr std::size_t kMaxKeptFaults = 256;

 private:
  friend class DisplayObject;
  friend class MovieClip;
  friend class Timer;
  struct TimerEntry {
    TimerId id;
    double due;
    double interval;  // 0 for one-shot
    std::function<void()> fn;
    bool hasOwner;
    std::weak_ptr<DisplayObject> owner;
    std::uint64_t seq;
  };
  struct TweenEntry {
    TweenId id;
    std::weak_ptr<DisplayObject> target;
    struct Channel {
      TweenProp prop;
      double from, to;
    };
    std::vector<Channel> channels;
    double start, duration;
    Ease ease;
    std::function<void()> onComplete;
  };
  struct TickEntry {
    ListenerId id;
    std::function<void()> fn;
    std::function<bool()> busy;
    bool hasOwner;
    std::weak_ptr<DisplayObject> owner;
  };

  ObjectPtr instantiate(const format::SymbolDef& def);
  void runFrameTick();
  void updateTweens();
  bool ownerAlive(bool hasOwner, const std::weak_ptr<DisplayObject>& o) const;
  void collectClips(DisplayObject* o, std::vector<std::weak_ptr<MovieClip>>& out);
  DisplayObject* hitRecursive(DisplayObject* o, double x, double y);
  void buildDrawList(DisplayObject* o, const Matrix& parent, double alpha, bool hasClip,
                     format::Rect clip, DrawList& out);
  void closeGroup(size_t begin, DrawList& out);
  void previewPlacements(const format::ClipDef& clip, int frame, const Matrix& parent, int depth,
                         DrawList& out) const;
  double frameInterval() const { return 1000.0 / lib_->frameRate; }
  TimerId schedule(DisplayObject* owner, double due, double interval, std::function<void()> fn);
  void dirty() { ++revision_; }

  std::shared_ptr<const format::Library> lib_;
  std::shared_ptr<Stage> stage_;
  std::shared_ptr<MovieClip> root_;
  std::map<std::string, ClassFactory> classes_;
  platform::Platform platform_;
  SoundManager sound_;
  std::function<void()> voiceFailed_;
  std::set<SoundHandle> failedTold_;  // failed voices the app has been told of
  EventLog log_;
  std::mt19937_64 rng_{1};

  double now_ = 0;
  std::uint64_t tick_ = 0;  // frame ticks run so far
  std::uint64_t nextId_ = 1;
  std::uint64_t seq_ = 0;
  std::vector<TimerEntry> timers_;
  std::vector<TweenEntry> tweens_;
  std::vector<TickEntry> tickListeners_;
  std::uint64_t revision_ = 1;
  int arrivalDepth_ = 0;
  std::vector<std::string> faults_;
  std::size_t faultsDropped_ = 0;
  OwnerCallbackCounts ownerCalls_;

  bool collectTargets(DisplayObject* o, std::vector<TapTarget>& out);

  std::weak_ptr<DisplayObject> pressTarget_;
  std::weak_ptr<DisplayObject> focused_;
  std::uint64_t focusChanges_ = 0;
  bool pointerIsDown_ = false;
  bool singleTouch_ = false;
  std::optional<std::int64_t> primaryTouch_;
  std::vector<std::int64_t> touchesDown_;
  bool touchCancelled_ = false;  // a second finger ended the press; until all lift
  double primaryX_ = 0, primaryY_ = 0;
};

}  // namespace vostrel::runtime
