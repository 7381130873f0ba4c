/*
 * These tests check FlashPlayback, which plays a list of movies through a FlashControl and a
 * PlaybackHost. It picks the next movie either in list order or by shuffling, and a watchdog moves
 * on when a movie stalls, ends or never shows a frame. The scripted control reports frame numbers
 * as a function of the ticks since its last load or rewind. Rig wires the settings, list, host and
 * random source into one playback and moves that clock forward after each Timer1Timer. FormShow
 * turns the timer on. The first tick creates the control, writes the settings and loads the first
 * movie, later ticks watch the frames, and FormClose undoes the setup.
 */
#include "player/FlashPlayback.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace fs {
namespace {

// A control whose frame number follows a script: frameFor(ticksSinceLoad) for the movie loaded.
class ScriptedControl : public FlashControl {
 public:
  // By default the frame equals the ticks since the load, so a movie advances one frame per tick.
  std::function<int32_t(int)> frameFor = [](int t) { return t; };
  int32_t totalFrames = 1000;
  std::string movie;
  std::vector<std::string> log;  // setMovie / rewind / play, and property writes
  int reads = 0;                 // property reads since the last tick began
  int writes = 0;
  int sinceLoad = 0;
  // When set, the frame read still fills f but reports failure.
  bool failFrameNum = false;

  void* window() const override { return nullptr; }
  void setBounds(int, int, int, int) override {}
  bool setBackgroundColor(int32_t v) override { return write("BackgroundColor=" + std::to_string(v)); }
  bool setQuality(int32_t v) override { return write("Quality=" + std::to_string(v)); }
  bool setAlignMode(int32_t v) override { return write("AlignMode=" + std::to_string(v)); }
  bool setScaleMode(int32_t v) override { return write("ScaleMode=" + std::to_string(v)); }
  bool getMovie(std::string& m) override {
    m = movie;
    return true;
  }
  bool setMovie(const std::string& m) override {
    movie = m;
    // Loading and rewinding both reset the clock, so frameFor counts from the new start.
    sinceLoad = 0;
    return write("load " + m);
  }
  bool getFrameNum(int32_t& f) override {
    ++reads;
    f = frameFor(sinceLoad);
    return !failFrameNum;
  }
  bool getTotalFrames(int32_t& n) override {
    ++reads;
    n = totalFrames;
    return true;
  }
  bool rewind() override {
    // The clock resets here for the same reason as in setMovie.
    sinceLoad = 0;
    return write("rewind");
  }
  bool play() override { return write("play"); }

  bool write(const std::string& what) {
    ++writes;
    log.push_back(what);
    return true;
  }
};

// Logs each host call as a short string. createControl hands out the embedded control, or null
// when creation is turned off.
class RecordingHost : public PlaybackHost {
 public:
  ScriptedControl control;
  bool controlCreatable = true;
  std::vector<std::string> calls;

  void muteWaveOut(bool mute) override { calls.push_back(mute ? "mute" : "unmute"); }
  void setSaverRunning(bool stopped, bool changeCursor) override {
    calls.push_back(std::string("running ") + (stopped ? "off" : "on") + (changeCursor ? " cursor" : ""));
  }
  bool createControl(FlashControl*& created) override {
    calls.push_back("create");
    created = controlCreatable ? &control : nullptr;
    return controlCreatable;
  }
  void showFlashFailure() override { calls.push_back("failure message"); }
  void destroyControl() override { calls.push_back("destroy"); }
  void enablePlaybackTimer(bool enabled) override { calls.push_back(enabled ? "timer on" : "timer off"); }
  void closeWindow() override { calls.push_back("close"); }
  void hideWindow() override { calls.push_back("hide"); }
  void showInformation(const std::string& text) override { calls.push_back("info " + text); }
};

class ScriptedRandom : public RandomSource {
 public:
  std::vector<uint32_t> draws;
  size_t next = 0;
  int calls = 0;
  // Cycles through draws in order and reduces each one modulo range. With no draws it always
  // returns 0. calls counts every draw.
  uint32_t below(uint32_t range) override {
    ++calls;
    uint32_t v = draws.empty() ? 0 : draws[next++ % draws.size()];
    return v % range;
  }
};

struct Rig {
  PlayerSettings settings;
  std::vector<std::string> list;
  RecordingHost host;
  ScriptedRandom random;
  // This member is declared after the members it uses, so it is built after them.
  FlashPlayback playback{settings, list, true, host, random};

  // Runs the show, then `ticks` timer ticks; each tick advances the scripted movie clock.
  void run(int ticks) {
    // Calls tick the given number of times.
    for (int i = 0; i < ticks; ++i) tick();
  }
  void tick() {
    // reads is cleared before the tick so that it counts only this tick's reads. sinceLoad moves
    // on afterwards, so a load during the tick sets it to 0 and it leaves the tick at 1.
    host.control.reads = 0;
    playback.Timer1Timer();
    ++host.control.sinceLoad;
  }
  // Keeps only the loads and rewinds from the control's log.
  std::vector<std::string> loads() const {
    std::vector<std::string> out;
    for (const auto& l : host.control.log)
      if (l.rfind("load ", 0) == 0 || l == "rewind") out.push_back(l);
    return out;
  }
};

TEST(FlashPlayback, OneEntryIsRewoundNotReloaded) {
  Rig rig;
  // With a single entry, each end of the movie is met with a rewind, not a new load.
  rig.list = {"C:\\m\\a.swf"};
  rig.host.control.totalFrames = 10;
  rig.playback.FormShow();
  rig.run(40);
  // Loaded once; each time frame 10 is reached it is rewound and played again.
  EXPECT_EQ(rig.loads(), (std::vector<std::string>{"load C:\\m\\a.swf", "rewind", "rewind", "rewind"}));
  EXPECT_EQ(rig.host.control.log.back(), "play");
}

TEST(FlashPlayback, ListOrderWrapsAndFindsFirstEntryIgnoringCase) {
  Rig rig;
  // "a.SWF" differs from "A.swf" only in case, so finding the current movie's place in the list
  // ignores case.
  rig.list = {"A.swf", "B.swf", "C.swf", "a.SWF"};
  rig.host.control.totalFrames = 3;
  rig.playback.FormShow();
  rig.run(40);
  // After "a.SWF" the search finds "A.swf" first, so "B.swf" follows.
  std::vector<std::string> expected{"load A.swf", "load B.swf", "load C.swf", "load a.SWF", "load B.swf"};
  auto loads = rig.loads();
  ASSERT_GE(loads.size(), expected.size());
  loads.resize(expected.size());
  EXPECT_EQ(loads, expected);
}

TEST(FlashPlayback, TwoShuffledEntriesAlternateStrictly) {
  Rig rig;
  rig.settings.FlashRandom = true;
  rig.list = {"one.swf", "two.swf"};
  // This test uses its own playback with a seeded LinearRandom, so it runs real draws. With two
  // entries the shuffle never picks the current movie again.
  LinearRandom random(12345);
  FlashPlayback playback(rig.settings, rig.list, true, rig.host, random);
  playback.FormShow();
  std::string previous;
  for (int i = 0; i < 200; ++i) {
    playback.PlayNextMovie();
    EXPECT_NE(playback.state().CurrentMovie, previous) << "choice " << i;
    previous = playback.state().CurrentMovie;
  }
}

TEST(FlashPlayback, ShuffleOfEqualEntriesEndsAfterBoundedDraws) {
  Rig rig;
  rig.settings.FlashRandom = true;
  // Every draw matches the current movie here. The shuffle stops after kMaxShuffleDraws draws and
  // keeps the movie it has.
  rig.list = {"same.swf", "same.swf", "same.swf"};
  rig.playback.state().CurrentMovie = "same.swf";
  rig.playback.PlayNextMovie();
  EXPECT_EQ(rig.playback.state().CurrentMovie, "same.swf");
  EXPECT_EQ(rig.random.calls, FlashPlayback::kMaxShuffleDraws);
}

// On which playing tick (counted from 1 after the start tick) the watchdog moves to the next
// movie, for scripted frame numbers.
struct WatchdogCase {
  // expectedTick is counted as described in the comment above.
  const char* name;
  std::string movie;
  std::function<int32_t(int)> frames;
  int32_t totalFrames;
  int expectedTick;
};

class WatchdogTest : public ::testing::TestWithParam<WatchdogCase> {};

TEST_P(WatchdogTest, MovesOnAtTheExactTick) {
  const WatchdogCase& c = GetParam();
  Rig rig;
  // The limits counted in the table are these times ten, in ticks: 100 for a stall, and 200 for an
  // address or for a movie that has shown no frame yet.
  rig.settings.FlashStopTime = 10;
  rig.settings.FlashDownloadTime = 20;
  rig.list = {c.movie, "next.swf"};
  rig.host.control.frameFor = c.frames;
  rig.host.control.totalFrames = c.totalFrames;
  rig.playback.FormShow();
  // After the start tick, the tick numbered t sees sinceLoad equal to t.
  rig.tick();  // start: loads the first movie
  for (int t = 1; t <= 1000; ++t) {
    rig.tick();
    // Moving on shows up as the control holding the second entry.
    if (rig.host.control.movie == "next.swf") {
      EXPECT_EQ(t, c.expectedTick);
      return;
    }
  }
  FAIL() << "never moved on";
}

// LoopCountsAsStall: at t = 49 the frame reaches 50, its highest. From t = 50 the frames start
// again at 1 and count as stalled, so the 101st stalled tick is t = 150.
INSTANTIATE_TEST_SUITE_P(
    Table, WatchdogTest,
    ::testing::Values(
        // Frame 5 from the first tick on: new highest on tick 1, stalled from tick 2; moves when
        // the count first exceeds 10 x 10.
        WatchdogCase{"StallAtFrame5", "local.swf", [](int) { return 5; }, 100, 102},
        WatchdogCase{"StallByAddressUsesDownloadTime", "http://h/m.swf", [](int) { return 5; }, 100, 202},
        // Never a frame: skipped when the waiting count first exceeds 20 x 10.
        WatchdogCase{"NeverLoads", "missing.swf", [](int) { return -1; }, 100, 201},
        // Last index is total - 1 and does not end the movie; frame == total does.
        WatchdogCase{"EndOfMovie", "local.swf", [](int t) { return t < 10 ? t : 10; }, 10, 10},
        WatchdogCase{"LastIndexAloneStalls", "local.swf", [](int t) { return t < 9 ? t : 9; }, 10, 9 + 101},
        // A late first frame resets the waiting count.
        WatchdogCase{"SlowLoadThenStall", "local.swf", [](int t) { return t < 150 ? -1 : 3; }, 100,
                     150 + 101},
        // Looping back counts as stalled until the old highest frame is passed.
        WatchdogCase{"LoopCountsAsStall", "local.swf", [](int t) { return (t % 50) + 1; }, 1000, 49 + 101}),
    [](const ::testing::TestParamInfo<WatchdogCase>& info) { return info.param.name; });

// Once playing, each tick reads at most three properties and writes none.
TEST(FlashPlayback, WatchdogReadsAtMostThreePropertiesAndWritesNothingWhilePlaying) {
  Rig rig;
  rig.list = {"a.swf", "b.swf"};
  rig.playback.FormShow();
  rig.tick();
  const int writesAfterStart = rig.host.control.writes;
  for (int i = 0; i < 50; ++i) {
    rig.tick();
    EXPECT_LE(rig.host.control.reads, 3);
  }
  EXPECT_EQ(rig.host.control.writes, writesAfterStart);
}

TEST(FlashPlayback, FailingFrameReadCountsAsNoFrame) {
  Rig rig;
  rig.list = {"a.swf", "b.swf"};
  // A failing read counts as no frame at all. After the start tick, the 201st waiting tick goes
  // past the limit of 20 x 10 and loads b.swf.
  rig.host.control.failFrameNum = true;
  rig.playback.FormShow();
  rig.run(1 + 201);
  EXPECT_EQ(rig.host.control.movie, "b.swf");
}

// FlashSize chooses the scale mode: 0 gives 0, 1 gives 2, 2 gives 3. The color's bytes are
// reversed: 0x0000FF becomes 0xFF0000, which is 16711680. AlignMode is always written as 0.
TEST(FlashPlayback, SettingsWrittenAfterCreation) {
  struct Case {
    int32_t flashSize, flashColor, quality;
    std::vector<std::string> writes;
  };
  const Case cases[] = {
      {0, 0x000000FF, 1, {"BackgroundColor=16711680", "Quality=1", "AlignMode=0", "ScaleMode=0"}},
      {1, 0x0000FF00, 0, {"BackgroundColor=65280", "Quality=0", "AlignMode=0", "ScaleMode=2"}},
      {2, 0x00FF0000, 3, {"BackgroundColor=255", "Quality=3", "AlignMode=0", "ScaleMode=3"}},
      // The high byte is dropped (0x302010); scale mode 7 writes none.
      {7, 0x7F102030, 2, {"BackgroundColor=3153936", "Quality=2", "AlignMode=0"}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.settings.FlashSize = c.flashSize;
    rig.settings.FlashColor = c.flashColor;
    rig.settings.FlashQuality = c.quality;
    rig.list = {"a.swf"};
    rig.playback.FormShow();
    rig.tick();
    // Drops the last log entry, the load of a.swf. The setting writes all come before it.
    std::vector<std::string> writes(rig.host.control.log.begin(), rig.host.control.log.end() - 1);
    EXPECT_EQ(writes, c.writes) << "FlashSize " << c.flashSize;
  }
}

// With an empty list, no tick creates a control, and only the timer is turned on.
TEST(FlashPlayback, EmptyListShowsBlackAndNeverStarts) {
  Rig rig;
  rig.playback.FormShow();
  rig.run(30);
  EXPECT_FALSE(rig.playback.started());
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"timer on"}));
}

// The failure message comes on the first tick, which also marks PlaybackFailed. The window closes
// on the tick after that.
TEST(FlashPlayback, ControlThatCannotBeCreatedShowsFailureThenCloses) {
  Rig rig;
  rig.host.controlCreatable = false;
  rig.list = {"a.swf"};
  rig.playback.FormShow();
  rig.tick();
  EXPECT_TRUE(rig.playback.state().PlaybackFailed);
  rig.tick();
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"timer on", "create", "failure message", "close"}));
}

TEST(FlashPlayback, PlayingTicksKeepTheSaverFlagAndHideTheCursor) {
  // Ticks after the start set the running flag again each time. The cursor is changed only when
  // the ShowCursor setting is off.
  for (bool showCursor : {false, true}) {
    Rig rig;
    rig.settings.ShowCursor = showCursor;
    rig.list = {"a.swf"};
    rig.playback.FormShow();
    rig.run(3);
    std::string running = showCursor ? "running on" : "running on cursor";
    EXPECT_EQ(rig.host.calls,
              (std::vector<std::string>{"timer on", "create", running, running}));
  }
}

// Because a tick has created a control, the close destroys it. The close runs unmute, running off,
// timer off, destroy, hide, and then the expanded nag text.
TEST(FlashPlayback, CloseSequence) {
  Rig rig;
  rig.settings.FlashMute = true;
  rig.settings.nagText = "Thanks$$for watching$";
  rig.list = {"a.swf"};
  rig.playback.FormShow();
  rig.tick();
  rig.host.calls.clear();
  rig.playback.FormClose();
  EXPECT_EQ(rig.host.calls,
            (std::vector<std::string>{"unmute", "running off cursor", "timer off", "destroy", "hide",
                                      "info Thanks\r\nfor watching$"}));
  EXPECT_FALSE(rig.playback.started());
}

// "FlashMute" silences the wave output as the window shows and gives it back as it closes; without
// it the volume is never touched.
TEST(FlashPlayback, MuteSettingMutesOnShowAndRestoresOnClose) {
  // No tick runs in this test, so no control exists and the close has no "destroy".
  struct MuteCase {
    bool mute;
    std::vector<std::string> show, close;
  };
  const MuteCase cases[] = {
      {true, {"mute", "timer on"}, {"unmute", "running off cursor", "timer off", "hide"}},
      {false, {"timer on"}, {"running off cursor", "timer off", "hide"}},
  };
  for (const MuteCase& c : cases) {
    Rig rig;
    rig.settings.FlashMute = c.mute;
    rig.playback.FormShow();
    EXPECT_EQ(rig.host.calls, c.show) << "FlashMute=" << c.mute;
    rig.host.calls.clear();
    rig.playback.FormClose();
    EXPECT_EQ(rig.host.calls, c.close) << "FlashMute=" << c.mute;
  }
}

// "$$" pairs are read from left to right and each becomes "\r\n". A "$" left over on its own stays
// as it is: "$$$" gives "\r\n$".
TEST(FlashPlayback, NagTextExpansion) {
  EXPECT_EQ(ExpandNagText("a$$b"), "a\r\nb");
  EXPECT_EQ(ExpandNagText("$$$"), "\r\n$");
  EXPECT_EQ(ExpandNagText("$"), "$");
  EXPECT_EQ(ExpandNagText(""), "");
}

}  // namespace
}  // namespace fs
