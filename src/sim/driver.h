// The headless driver: loads a symbol library, starts a root clip on a
// runtime with the fake platform, and runs a line-oriented script of taps,
// waits and checks against it. Everything the app asks of the outside world
// lands in the runtime's event log, which the script can print.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef VOSTREL_HAVE_CAIRO
#include "vostrel/cairo/cairo_renderer.h"
#else
#include "estimating_renderer.h"
#endif
#include "vostrel/fakes/fakes.h"
#include "vostrel/format/library.h"
#include "vostrel/runtime/runtime.h"
#include "vostrel/runtime/sound.h"

namespace vostrel::sim {

// Exit statuses of a run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitExpectFailed = 1;
inline constexpr int kExitError = 2;

// Pixel size of `shot` pictures: one pixel per stage unit.
inline constexpr int kShotWidth = 750;
inline constexpr int kShotHeight = 1334;

struct Options {
  std::string assets;  // the library folder, or a folder holding `library/`
  std::string root;    // root symbol to start without app classes; empty: the app
  std::uint64_t seed = 1;
  // Settings of the fake platform, as (name, value) in the order given; see
  // applyFakeSetting for the names.
  std::vector<std::pair<std::string, std::string>> fakes;
  std::string scriptPath;  // the script file, if any; anchors the directive's paths
  bool help = false;
  // Longest time one wait or drag may take, in ms; a longer one is a bad
  // argument rather than hours of frames.
  double maxWaitMs = 24 * 3600 * 1000.0;
  // Whether `shot` may write pictures (off when the script is untrusted).
  bool allowShots = true;
};

// Parses command-line style arguments (without the program name) into
// `options`; later arguments win. Returns an error message, empty on success.
std::string parseArguments(const std::vector<std::string>& args, Options& options);

// The --help text.
std::string usageText();

// Applies one fake-platform setting such as ("network", "off") or
// ("installer", "amazon"). With a null platform the setting is only checked.
// Returns an error message, empty on success.
std::string applyFakeSetting(fakes::FakePlatform* platform, const std::string& name,
                             const std::string& value);

// Prints a number with up to 3 decimals and no trailing zeros.
std::string formatNumber(double v);

// A sound backend that plays nothing: it keeps handles and reports a sound
// as ended once the clock has passed its start plus the rest of its length.
// Ended sounds are forgotten when the next one starts.
class RecordingSound : public runtime::SoundBackend {
 public:
  explicit RecordingSound(std::function<double()> clock) : clock_(std::move(clock)) {}
  runtime::SoundHandle start(const std::string& name, const format::SoundDef& def,
                             double offsetMs) override;
  void stop(runtime::SoundHandle h) override;
  bool isPlaying(runtime::SoundHandle h) const override;

 private:
  struct Playing {
    std::string name;
    double endsAt = 0;
  };
  std::function<double()> clock_;
  std::map<runtime::SoundHandle, Playing> playing_;
  runtime::SoundHandle next_ = 1;
};

class Driver {
 public:
  explicit Driver(Options options);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Runs a whole script: a leading "#!" line may add options, then the
  // library is loaded, the root started and the commands run in turn.
  // Returns kExitOk, kExitExpectFailed or kExitError. A later call goes on
  // with the same runtime (its script may not carry a "#!" line), so a test
  // can look at or wire the runtime between two scripts.
  int runScript(std::istream& in, std::ostream& out, std::ostream& err);

  // Valid once runScript has started the root.
  runtime::Runtime* runtime() { return rt_.get(); }

 private:
  struct Line;
  // Loads the library and starts the root; false after writing why to `err`.
  bool start(std::ostream& err);
  struct Call;
  using Command = std::optional<std::string> (Driver::*)(Call&);
  // Runs one command; an error message when it stops the script.
  std::optional<std::string> execute(const Line& line, std::ostream& out);
  // The commands of the script language, one each.
  std::optional<std::string> waitCommand(Call& call);
  std::optional<std::string> tapCommand(Call& call);
  std::optional<std::string> pointerCommand(Call& call);  // press, move, release
  std::optional<std::string> dragCommand(Call& call);
  std::optional<std::string> typeCommand(Call& call);
  std::optional<std::string> setCommand(Call& call);
  std::optional<std::string> getCommand(Call& call);
  std::optional<std::string> expectCommand(Call& call);
  std::optional<std::string> logCommand(Call& call);
  std::optional<std::string> shotCommand(Call& call);
  std::optional<std::string> objectAt(Call& call, const std::string& path,
                                      runtime::DisplayObject*& o);
  std::optional<std::string> getProperty(const std::string& path, const std::string& prop,
                                         std::string& value);
  runtime::DisplayObject* resolve(const std::string& path);
  std::optional<std::string> shot(const std::string& file);

  Options options_;
  bool appMode_ = false;
  bool expectFailed_ = false;
  size_t faultsShown_ = 0;
  size_t renderErrorsShown_ = 0;
  std::shared_ptr<const format::Library> library_;
  std::unique_ptr<RecordingSound> sound_;
#ifdef VOSTREL_HAVE_CAIRO
  using StageRenderer = render::CairoRenderer;
#else
  using StageRenderer = EstimatingRenderer;
#endif
  std::unique_ptr<StageRenderer> renderer_;
  std::unique_ptr<fakes::FakePlatform> platform_;
  // Last, so that it goes first: tearing down the tree stops voices through
  // the sound backend and may still reach the services.
  std::unique_ptr<runtime::Runtime> rt_;
};

}  // namespace vostrel::sim
