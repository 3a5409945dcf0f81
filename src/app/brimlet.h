// The root clip of the app: start-up, the title screen and the reader, the
// playback state every page shares, the global stop of audio, the network
// check, the advert pacing and the credits request. The reader's controls and
// the swipe handling are methods of this class too.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "book_part.h"
#include "commons/events/touch_tool_event.h"
#include "utils/progress.h"
#include "utils/resume_state.h"
#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class AdManager;
class RateApplication;
class TouchTool;

class Brimlet : public runtime::MovieClip {
 public:
  Brimlet();
  ~Brimlet() override;

  // Shared playback state: one copy for the whole run, never stored.
  static inline bool LOOPING = true;
  static inline std::string FRAME_STR = "_1";
  static inline std::string GAME_LABEL = "_1_2";
  static inline std::shared_ptr<runtime::SoundChannel> SndChannel;
  static inline Brimlet* ROOT = nullptr;
  static inline std::weak_ptr<runtime::DisplayObject> creditWindow;
  static inline std::weak_ptr<runtime::DisplayObject> quizWindow;
  static inline std::int32_t addCounter = -1;
  static inline std::uint32_t adTime = 0;

  // Gives the shared state its initial values, as on a fresh launch.
  static void classLoad(runtime::Runtime& rt);
  // Joins a part of the book to the root's fresh starts, stops of all sound
  // and kept choices; a part already joined is not joined twice. Parts are
  // joined explicitly when the app starts (startApp), never by a static
  // initialiser a static library's linker could drop.
  static void addPart(BookPart& part);
  // The parents' choices the parts hold, as kept with the reader's page.
  static ReadingChoices keptChoices();

  static Brimlet* getInstance() { return ROOT; }
  static void stopAllSound();
  static bool isNetworkReachable();
  // Whether a starter may play its bundled voice now: always with the
  // offline setting, else only while the network is reachable (the notice
  // shows when it is not).
  static bool mayPlayVoice();
  static void showFullScreen();
  // Opens chapter `chapter`'s quiz over the app, one at a time; true when one
  // is open now.
  void openQuiz(int chapter);
  static bool quizOpen();
  // Shows the stars earned where they are drawn: on the quiz controls and
  // on the reader's page number.
  void showStars();
  // Shows the reader's pause button: every start of a segment or sound by a tap does.
  static void showPauseButton();
  // True while stopAllSound rewinds the page's clips.
  static bool stoppingAllSound() { return stoppingAll_; }
  // How many times every sound has been stopped: a voice that follows another
  // after a delay plays only if nothing stopped the first in between.
  static unsigned stopCount() { return stopCount_; }

  void onConstruct() override;
  // The title screen's and the reader's controls, the book and the alphabet clip.
  static inline const std::vector<std::string> kChildren = {"btnPlay",
                                                            "btnBlank",
                                                            "txtStatus",
                                                            "mcCon",
                                                            "btnPause",
                                                            "btnBack",
                                                            "btnPrev",
                                                            "btnNext",
                                                            "btnPage",
                                                            "txtPage",
                                                            "mcLoop",
                                                            "mcHelp",
                                                            "mcPageDialog",
                                                            "mcNet",
                                                            "mcAlifBaTaSnd",
                                                            "btnContinue",
                                                            "btnContinue.txtPage"};

  std::vector<int> arrArabic;
  // What the child has done in this run (and before it, where it is kept).
  Progress& progress() { return progress_; }
  const Progress& progress() const { return progress_; }

  // Reader controls.
  void delayCall1();
  void stopAllHandler(runtime::Event& e);
  void backHandler(runtime::Event& e);
  void prevHandler(runtime::Event& e);
  void nextHandler(runtime::Event& e);
  void openPagePopup(runtime::Event& e);
  void loopHandler(runtime::Event& e);
  void manageNP();
  // With the resume setting: the kept state, or nothing (with a developer-log
  // line saying why); and keeping the reader's page and loop switch, with the
  // parents' choices.
  std::optional<ResumeState> readState();
  void keepState(int page, bool looping);
  // The parents' choices changed: they are kept at once where resume is on.
  void choicesChanged();
  // Something the child did or heard: time since the last such moment, up to
  // kActiveGapMs, is counted as time spent, and the progress is kept soon
  // when that added any.
  void noteActivity();
  static constexpr double kActiveGapMs = 60'000;
  // How long after a change the progress is written, so that a burst of
  // changes makes one write.
  static constexpr double kProgressWriteDelayMs = 1000;
  void continueHandler(runtime::Event& e);
  static std::string getPageNumber(int page, int total);

  // Where the child is: 0 on the title, else the book's page (1 the contents).
  int place() const;
  // Goes to a place: 0 the title, else that page of the book (from the
  // title, the reader opens there). False when the book has no such page.
  bool goToPlace(int place);
  // Closes what is open over the book, topmost first: the adult check, a
  // screen with a close button (credits, quiz, ...), the page dialog, the
  // support page's forms. False when nothing was open.
  bool closeTopDialog();

  // Swipes.
  void gotoLeft();
  void gotoRight();
  std::shared_ptr<TouchTool> _touchTool;
  bool hasTouchOrigin_ = false;
  TouchParams _objTouchOrigin;
  int _iMouseStartX = 0, _iMouseStartY = 0;
  int _iMouseCurrX = 0, _iMouseCurrY = 0;
  int i_diffX = 0, i_diffY = 0;

 private:
  void frame1();
  void frame2();
  void frame12();
  void delayCall0();
  void initTouchMode();
  void touchDown(runtime::Event& e);
  void touchUp(runtime::Event& e);
  void gotoCreditsHandler(runtime::Event& e);
  runtime::MovieClip* book() const;
  // The kept text of the state store, where resume is on and it reads.
  std::optional<std::string> readKeptText();
  void readProgress();
  void scheduleProgressWrite();
  void writeProgress();

  static inline bool stoppingAll_ = false;
  static inline std::vector<BookPart*> parts_;
  static inline unsigned stopCount_ = 0;
  Progress progress_;
  // The app's own listeners, for the whole run: keeping the progress, and
  // showing the stars of the reader's controls.
  ProgressListener keepProgress_;
  ProgressListener showStars_;
  std::unique_ptr<AdManager> adManager_;
  std::unique_ptr<RateApplication> rate_;
  std::optional<ResumeState> continueAt_;  // the state "continue" opens the reader at
  std::optional<ResumeState> pending_;     // applied once the reader's controls are wired
  int keptPage_ = 0;  // the last lesson page read; the contents page is not worth keeping
  bool keptLooping_ = true;
  std::optional<double> lastActivity_;
  bool progressWritePending_ = false;
};

}  // namespace vostrel::app
