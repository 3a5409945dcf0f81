// The children's profile: tagged advert requests, sparse interstitials, no
// rating prompt, and the adult check before everything that leaves the app.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "brimlet.h"
#include "constants.h"
#include "ui/parent_gate.h"
#include "vostrel/fakes/fakes.h"

using namespace vostrel;
using app::Brimlet;
using app::Constants;
using app::ParentGate;

namespace {

class Family : public vostrel::testing::AppFixture {
 protected:
  // Stops short of boot(), so a test can still change settings before the app starts. The flag is
  // static and would carry over to later tests if TearDown did not put it back.
  void SetUp() override {
    makeRuntime();
    Constants::familyMode = true;
  }
  void TearDown() override {
    Constants::familyMode = false;
    Constants::isGooglePlayStore = true;
  }
  // Returns the log lines of one kind without their first word, from the whole life of the
  // runtime. The space after the kind keeps "ad" from matching "adult". For "rate dialog", the
  // kind "rate" gives "dialog".
  std::vector<std::string> records(const std::string& kind) {
    std::vector<std::string> out;
    for (const auto& l : rt->log().all())
      if (l.rfind(kind + " ", 0) == 0) out.push_back(l.substr(kind.size() + 1));
    return out;
  }
  // Records that leave the app: links, requests, the share sheet, mail, the rating dialog.
  size_t outward() {
    // Counts over the whole log, so callers take the number before an action and compare it
    // afterwards.
    size_t n = 0;
    for (const auto& l : rt->log().all())
      if (l.rfind("open ", 0) == 0 || l.rfind("share ", 0) == 0 || l.rfind("mail ", 0) == 0 ||
          l == "rate dialog")
        ++n;
    return n;
  }
  // Null while no check is open, which is how the tests tell open from closed. answer(), hold()
  // and pass() need an open one.
  ParentGate* gate() {
    return dynamic_cast<ParentGate*>(runtime::findPath(rt->root(), "ParentGate"));
  }
  void answer(const std::string& digits) {
    get<runtime::TextField>("ParentGate.txtAnswer").setTextFromUser(digits);
  }
  // Presses the hold button, keeps it down `ms`, releases.
  void hold(double ms) {
    // The press is at the button's centre on the stage and the release at the same point, so it is
    // a hold and not a drag.
    double x, y;
    at("ParentGate.btnHold")->stageCentre(x, y);
    rt->pointerDown(x, y);
    rt->advance(ms);
    rt->pointerUp(x, y);
  }
  void pass() {
    // The number is read from the open check and typed before the hold, because the answer has to
    // be there when the hold completes. The extra 50 ms carry the clock past the required time.
    answer(std::to_string(gate()->number()));
    hold(ParentGate::kHoldMs + 50);
  }
  void supportPage() {
    enterReader();
    book()->gotoAndStop(lastPage());
    rt->advance(600);  // the catalogue and its icons arrive
  }
  void openCredits() {
    // Asks for the screen by the event itself, so the tests do not depend on the button that
    // normally sends it.
    rt->root()->dispatchEvent(runtime::Event(Constants::GO_TO_CREDITS, true, true));
    rt->advance(300);
  }
};

TEST_F(Family, AdvertsAreTaggedForChildrenAndTheRatingPromptNeverCounts) {
  boot();
  auto ads = records("ad");
  ASSERT_GE(ads.size(), 3u);
  EXPECT_NE(std::find(ads.begin(), ads.end(), "request child-directed rating G"), ads.end());
  // The tag is required only of lines with "load" as a word of its own; other advert records pass
  // unchecked.
  for (const auto& l : ads) {
    if (l.find(" load ") != std::string::npos) {
      EXPECT_TRUE(l.ends_with(" child-directed rating G")) << l;
    }
  }
  EXPECT_TRUE(platform->ads().requestOptions().childDirected);
  EXPECT_EQ(platform->ads().requestOptions().maxContentRating, "G");
  // The rating service is not even told of the launch.
  EXPECT_EQ(records("rate"), std::vector<std::string>{});
}

// The first advert comes at 10 minutes. The calls at 19 minutes are 9 minutes after it and show
// nothing; the one at 21 minutes is 11 minutes after it and shows the second.
TEST_F(Family, InterstitialsAtMostOncePerTenMinutes) {
  boot();
  // Each call, with the time it comes at; only every fifth call can show one.
  struct Call {
    double atMs;
    bool shows;
  } calls[] = {{2 * 60000, false},  {2 * 60000, false},  {2 * 60000, false},  {2 * 60000, false},
               {2 * 60000, false},  {10 * 60000, true},  {10 * 60000, false}, {10 * 60000, false},
               {10 * 60000, false}, {10 * 60000, false}, {19 * 60000, false}, {19 * 60000, false},
               {19 * 60000, false}, {19 * 60000, false}, {19 * 60000, false}, {21 * 60000, true}};
  int shown = 0;
  for (const auto& c : calls) {
    // The times are absolute. Each call is followed by 1 ms, so the second call of a group finds
    // the clock at 120001 against 120000; the test then skips what would be a negative advance.
    if (rt->now() < c.atMs) rt->advance(c.atMs - rt->now());
    Brimlet::showFullScreen();
    rt->advance(1);
    // A running total, so an advert too many or too few is reported at the call where it happens.
    if (c.shows) ++shown;
    EXPECT_EQ(platform->ads().interstitialsShown(), shown) << "call at " << c.atMs;
  }
}

TEST_F(Family, EveryOutwardActionWaitsForTheAdultCheck) {
  Constants::isGooglePlayStore = false;
  struct Case {
    const char* name;
    // Kept as functions because the objects they tap exist only once the support page or the
    // credits screen is open.
    std::function<void()> start;
    std::string record;  // the first record of the action once allowed
  } cases[] = {
      {"video link", [this] { tap("mcCon.mcYouTube.btnYoutube"); },
       "open " + Constants::strYouTube + " _blank"},
      {"more-apps item", [this] { tap("mcCon.mcAppWithMask.mcApps.app_container.#1"); }, "open"},
      {"donation",
       [this] {
         tap("mcCon.btnPaypal");
         tap("mcCon.mcPopup.submit");
       },
       "open GET " + std::string("https://www.paypal.com/cgi-bin/webscr")},
      {"share", [this] { tap("CreditsScreen.btnShareToFriends"); }, "share"},
      {"rate", [this] { tap("CreditsScreen.btnRateUs"); }, "rate dialog"},
      {"feedback", [this] { tap("CreditsScreen.btnSendFeedback"); }, "mail"},
      {"social page", [this] { tap("CreditsScreen.btnOurWork"); },
       "open " + Constants::FB_APPS_URL + " _blank"},
      {"mail link", [this] { tap("CreditsScreen.btnMail"); },
       "open mailto:" + Constants::strEmail + " _blank"},
  };
  for (const auto& c : cases) {
    // Builds a fresh runtime for each case, so one action's screens and log do not reach the next.
    SetUp();
    Constants::isGooglePlayStore = false;
    boot();
    // The cases that start on the credits screen are known by name; a new one of that kind must be
    // added here, or its button will not be found.
    bool onCredits = std::string(c.name) == "share" || std::string(c.name) == "rate" ||
                     std::string(c.name) == "feedback" || std::string(c.name) == "social page" ||
                     std::string(c.name) == "mail link";
    supportPage();
    if (onCredits) openCredits();
    // Taken after the screens are open, so a record made on the way there is not counted as the
    // action's.
    size_t before = outward();
    c.start();
    // Fatal, because pass() reads the number through gate().
    ASSERT_NE(gate(), nullptr) << c.name;
    EXPECT_EQ(outward(), before) << c.name;
    pass();
    EXPECT_EQ(gate(), nullptr) << c.name;
    ASSERT_EQ(outward(), before + 1) << c.name;
    // Finds the latest outward record. The prefixes are the same as in outward() and have to be
    // changed together with it.
    std::string last;
    for (const auto& l : rt->log().all())
      if (l.rfind("open ", 0) == 0 || l.rfind("share ", 0) == 0 || l.rfind("mail ", 0) == 0 ||
          l == "rate dialog")
        last = l;
    // Compares the beginning only: "open" accepts whatever link the more-apps item leads to, while
    // the video link must match in full.
    EXPECT_EQ(last.rfind(c.record, 0), 0u) << c.name << ": " << last;
  }
}

TEST_F(Family, AWrongNumberCancelOrEarlyReleaseOpensNothing) {
  boot();
  supportPage();
  const int page = book()->currentFrame();
  auto note = [this] { return static_cast<runtime::TextField*>(at("ParentGate.txtNote"))->text(); };
  struct Case {
    const char* name;
    std::function<void()> attempt;
    // Also decides how the case ends: a check that stays open is passed at the bottom of the loop,
    // so the next case starts with none open.
    bool staysOpen;
    // Null where no particular line is expected; the log is then not looked at.
    const char* devlog;
    std::string note;  // what the panel then says
  } cases[] = {
      {"wrong number",
       [this] {
         // One more than the right number, or 98 when that is 99, so the wrong answer keeps two
         // digits.
         answer(std::to_string(gate()->number() == 99 ? 98 : gate()->number() + 1));
         hold(ParentGate::kHoldMs + 50);
       },
       true, "adult check failed", ParentGate::kWrongNote},
      {"no number", [this] { hold(ParentGate::kHoldMs + 50); }, true,
       "adult check: no number typed", ParentGate::kNoNumberNote},
      {"cancel", [this] { tap("ParentGate.btnCancel"); }, false, "adult check cancelled", ""},
      {"let go after two seconds",
       [this] {
         // The number is right and only the hold is short. The 2000 ms after the release would
         // expose a timer that went on running with the button up.
         answer(std::to_string(gate()->number()));
         hold(2000);
         rt->advance(2000);
       },
       true, nullptr, ""},
  };
  for (const auto& c : cases) {
    size_t before = outward();
    tap("mcCon.mcYouTube.btnYoutube");
    ASSERT_NE(gate(), nullptr) << c.name;
    // It opens with its field taking the typing.
    EXPECT_EQ(rt->focusedField(), at("ParentGate.txtAnswer")) << c.name;
    // A second tap while it is open opens no second check.
    tap("mcCon.mcYouTube.btnYoutube");
    c.attempt();
    rt->advance(100);
    EXPECT_EQ(outward(), before) << c.name;
    EXPECT_EQ(gate() != nullptr, c.staysOpen) << c.name;
    if (c.devlog) {
      EXPECT_EQ(records("devlog").back(), c.devlog) << c.name;
    }
    if (gate()) {
      EXPECT_EQ(note(), c.note) << c.name;
      // After a failure the field is empty and takes the typing again.
      if (!c.note.empty()) {
        EXPECT_EQ(rt->focusedField(), at("ParentGate.txtAnswer")) << c.name;
        EXPECT_EQ(static_cast<runtime::TextField*>(at("ParentGate.txtAnswer"))->text(), "")
            << c.name;
      }
      // The words are compared with the number the check holds now, so this is right whether or
      // not a failure draws a new one. pass() reads it afresh too.
      EXPECT_EQ(static_cast<runtime::TextField*>(at("ParentGate.txtWords"))->text(),
                ParentGate::hindiWords(gate()->number()))
          << c.name;
      // A right number and a full hold afterwards still pass.
      pass();
      EXPECT_EQ(gate(), nullptr) << c.name;
      // Exactly one more, although the link was tapped twice: the second tap must not have left
      // another action waiting.
      EXPECT_EQ(outward(), before + 1) << c.name;
    }
    EXPECT_EQ(book()->currentFrame(), page) << c.name;
  }
}

// A screen reader reaches the check only through its tap targets: the field
// is one (activating it gives it the typing) and the hold button reports its
// hold time, which the check itself asks for; a hold of that time still
// needs the right number.
TEST_F(Family, TheCheckIsPassedThroughItsTapTargetsAlone) {
  boot();
  supportPage();
  size_t before = outward();
  tap("mcCon.mcYouTube.btnYoutube");
  ASSERT_NE(gate(), nullptr);
  rt->advance(100);
  // Looks the target up by the object it stands for and returns a copy, or nothing when the object
  // at that path is no tap target.
  auto find = [this](const std::string& path) {
    for (const auto& t : rt->tapTargets())
      if (t.object.lock().get() == at(path)) return std::optional<runtime::TapTarget>(t);
    return std::optional<runtime::TapTarget>();
  };
  auto field = find("ParentGate.txtAnswer");
  auto holdButton = find("ParentGate.btnHold");
  ASSERT_TRUE(field && holdButton);
  EXPECT_FALSE(field->label.empty());
  EXPECT_EQ(field->holdMs, 0);
  EXPECT_EQ(holdButton->holdMs, ParentGate::kHoldMs);
  EXPECT_FALSE(find("ParentGate.txtWords"));  // a label, not a control

  // Takes away the focus the field got on opening, so the tap after it has to be what gives it
  // back.
  rt->blur();
  EXPECT_TRUE(rt->tapIfReachable(field->object.lock().get()));
  EXPECT_EQ(rt->focusedField(), at("ParentGate.txtAnswer"));
  // The wrong answer comes first because the right one closes the check, and the number can be
  // read only while it is open.
  for (bool right : {false, true}) {
    const int n = gate()->number();
    // Typing goes to the focused field. The second round does not tap the field again, so it
    // relies on the failure having emptied and refocused it.
    rt->typeText(std::to_string(right ? n : n == 99 ? 98 : n + 1));
    EXPECT_TRUE(rt->holdIfReachable(holdButton->object.lock().get(), holdButton->holdMs));
    rt->advance(ParentGate::kHoldMs + 100);
    EXPECT_EQ(outward(), before + (right ? 1 : 0)) << right;
    EXPECT_EQ(gate() == nullptr, right) << right;
    if (!right) {
      EXPECT_EQ(get<runtime::TextField>("ParentGate.txtNote").text(), ParentGate::kWrongNote);
    }
  }
}

TEST_F(Family, SwipesDoNotTurnPagesUnderTheCheck) {
  boot();
  supportPage();
  tap("mcCon.mcYouTube.btnYoutube");
  // Without an open check the swipe below would prove nothing about it.
  ASSERT_NE(gate(), nullptr);
  drag(100, 700, 600, 700);
  EXPECT_EQ(book()->currentFrame(), lastPage());
}

TEST_F(Family, NumbersAreWrittenInHindiWords) {
  // Words exist from 21 to 99. The neighbours on either side, 20 and 100, give an empty string.
  struct Case {
    int number;
    const char* words;
  } cases[] = {{20, ""},       {21, "इक्कीस"},   {35, "पैंतीस"}, {50, "पचास"},
               {77, "सतहत्तर"}, {99, "निन्यानवे"}, {100, ""}};
  for (const auto& c : cases) EXPECT_EQ(ParentGate::hindiWords(c.number), c.words) << c.number;
  // Off the children's profile an action runs at once.
  Constants::familyMode = false;
  int ran = 0;
  // No object is passed and no time is advanced: outside the children's profile the action has run
  // by the time guard() returns.
  ParentGate::guard(nullptr, [&] { ++ran; });
  EXPECT_EQ(ran, 1);
}

}  // namespace

namespace {

class Offline : public vostrel::testing::AppFixture {
 protected:
  void TearDown() override { Constants::playOffline = false; }
  // Reading the log also moves its mark, so ask once per tap; a second call would see only what
  // came after the first.
  bool voiceStarted() {
    for (const auto& l : rt->log().takeSinceLast())
      if (l.rfind("voice start ", 0) == 0) return true;
    return false;
  }
};

TEST_F(Offline, BundledVoicesPlayWithoutANetworkOnlyWithTheSetting) {
  struct Case {
    bool offline;
    bool reachable;
    // True when either of the other two is: the setting makes the network irrelevant, and without
    // it the network decides.
    bool plays;  // pads and boards alike
  } cases[] = {{false, true, true}, {false, false, false}, {true, false, true}, {true, true, true}};
  struct Starter {
    int page;
    const char* path;
  } starters[] = {{7, "mcCon.clip.pad.btnCon1.btn3"}, {6, "mcCon.clip.m4.mcRandomAlim.tile1"}};
  for (const auto& c : cases) {
    for (const auto& s : starters) {
      makeRuntime();
      Constants::playOffline = c.offline;
      platform->network().setMode(c.reachable ? fakes::NetworkMode::Reachable
                                              : fakes::NetworkMode::Unreachable);
      boot();
      enterReader();
      book()->gotoAndStop(s.page);
      rt->advance(100);
      // Drops what starting up and opening the page recorded, so a voice begun there is not taken
      // for the tap's.
      rt->log().takeSinceLast();
      tap(s.path);
      EXPECT_EQ(voiceStarted(), c.plays) << s.path << " offline " << c.offline;
      // The notice shows only when a voice was refused for want of a network.
      EXPECT_EQ(rt->root()->clip("mcNet")->currentFrame() != 1, !c.plays) << s.path;
    }
  }
}

}  // namespace

namespace {

class Resume : public vostrel::testing::AppFixture {
 protected:
  void SetUp() override {
    makeRuntime();
    Constants::resume = true;
  }
  void TearDown() override { Constants::resume = false; }
  std::vector<std::string> records(const std::string& kind) {
    std::vector<std::string> out;
    for (const auto& l : rt->log().all())
      if (l.rfind(kind + " ", 0) == 0) out.push_back(l.substr(kind.size() + 1));
    return out;
  }
};

TEST_F(Resume, ABrokenOrHostileStateIsIgnoredAndTheAppStartsAtTheTitle) {
  // Built from the book's length, so the expected messages follow when pages are added.
  const std::string range = ", outside 1 to " + std::to_string(lastPage());
  const std::string beyond = std::to_string(lastPage() + 1);
  // The odd numbers test narrowing: -4294967284 cut to 32 bits would be 12, a valid page, and
  // 18446744073709551615 is reported as the largest signed 64-bit value. The 4000 brackets stay
  // under the 4096-byte limit and are parsed; the 5000 letters do not.
  struct Case {
    std::optional<std::string> text;
    std::string devlog;
  } cases[] = {
      {std::nullopt, "state: none read: nothing stored"},
      {"", "state: ignored: empty"},
      {"{\"page\": 12, \"looping\"", "state: ignored: not JSON"},
      {"[12, true]", "state: ignored: not an object"},
      {"{\"page\": \"12\", \"looping\": true}",
       "state: ignored: field 'page' is not a whole number"},
      {"{\"page\": 12.5, \"looping\": true}", "state: ignored: field 'page' is not a whole number"},
      {"{\"page\": 0, \"looping\": true}", "state: ignored: field 'page' is 0" + range},
      {"{\"page\": " + beyond + ", \"looping\": true}",
       "state: ignored: field 'page' is " + beyond + range},
      {"{\"page\": -4294967284, \"looping\": true}",
       "state: ignored: field 'page' is -4294967284" + range},
      {"{\"page\": 18446744073709551615, \"looping\": true}",
       "state: ignored: field 'page' is 9223372036854775807" + range},
      {"{\"page\": 12, \"looping\": 1}", "state: ignored: field 'looping' is not true or false"},
      {"{\"page\": 12}", "state: ignored: field 'looping' is not true or false"},
      {std::string(2000, '[') + std::string(2000, ']'), "state: ignored: not an object"},
      {"{\"page\": 12, \"looping\": true, \"pad\": \"" + std::string(5000, 'x') + "\"}",
       "state: none read: longer than 4096 bytes"},
  };
  for (const auto& c : cases) {
    SetUp();
    // Set before boot(), which is when the state is read.
    platform->state().setText(c.text);
    boot();
    EXPECT_EQ(rt->root()->currentLabel(), "play");
    EXPECT_FALSE(at("btnContinue")->visible()) << c.devlog;
    auto lines = records("devlog");
    // Searched for anywhere among the developer lines, since starting up may write others.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.devlog), lines.end())
        << c.devlog << " in " << ::testing::PrintToString(lines);
    EXPECT_TRUE(rt->faults().empty());
    // Play still opens the reader at its contents page.
    tap("btnPlay");
    rt->advance(100);
    EXPECT_EQ(book()->currentFrame(), 1);
  }
}

TEST_F(Resume, ContinueOpensTheKeptPageWithTheKeptLoopSwitchAndKeepsWhatChanges) {
  // The keys are in another order than the app writes them and one is unknown; neither may stop
  // the state from being used.
  platform->state().setText("{\"looping\": false, \"page\": 12, \"other\": [1]}");
  boot();
  ASSERT_TRUE(at("btnContinue")->visible());
  EXPECT_EQ(get<runtime::TextField>("btnContinue.txtPage").text(), "12");
  tap("btnContinue");
  rt->advance(100);
  EXPECT_EQ(book()->currentFrame(), 12);
  EXPECT_EQ(get<runtime::TextField>("txtPage").text(), "12");
  EXPECT_FALSE(Brimlet::LOOPING);
  // Frame 2 of the switch is its off state, matching the stored false.
  EXPECT_EQ(rt->root()->clip("mcLoop")->currentFrame(), 2);
  rt->log().takeSinceLast();
  tap("btnNext");
  tap("mcLoop");
  rt->advance(50);
  EXPECT_TRUE(Brimlet::LOOPING);
  EXPECT_EQ(rt->log().takeSinceLast().size() > 0, true);
  // The whole text is compared: page 12 became 13, the loop switch turned on, the choices were
  // added and the unknown key is gone.
  EXPECT_EQ(*platform->state().text(),
            "{\"choices\":{\"loop\":true,\"repeats\":0,\"rows\":true,\"tortoise\":false},"
            "\"looping\":true,\"page\":13}");
  // Back on the title the button offers the lesson page last read (the
  // contents page on the way is not kept).
  tap("btnBack");
  tap("btnBack");
  rt->advance(100);
  EXPECT_EQ(get<runtime::TextField>("btnContinue.txtPage").text(), "13");
  // A store that cannot write: a line in the developer log, nothing else.
  platform->state().setWriteError("read-only folder");
  tap("btnContinue");
  rt->advance(100);
  tap("btnNext");
  EXPECT_EQ(records("devlog").back(), "state: not kept: read-only folder");
  // The page still turns from 13 to 14 when its number cannot be stored.
  EXPECT_EQ(book()->currentFrame(), 14);
}

TEST_F(Resume, WithoutTheSettingNothingIsReadOrKept) {
  // Undoes what SetUp turned on, before boot(). The stored text is a valid one, so the setting
  // alone keeps the button hidden.
  Constants::resume = false;
  platform->state().setText("{\"page\": 12, \"looping\": false}");
  boot();
  EXPECT_FALSE(at("btnContinue")->visible());
  enterReader();
  // Turning a page is what would be kept with the setting on, so the empty list below covers
  // writing as well as reading.
  tap("btnNext");
  EXPECT_EQ(records("state"), std::vector<std::string>{});
}

}  // namespace
