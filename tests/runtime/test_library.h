// Shared helpers of the runtime tests: libraries from JSON text, a sound
// backend that remembers what it was asked, and a clip class that records
// its construction, frame scripts and destruction into a list of strings.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vostrel/format/library.h"
#include "vostrel/runtime/runtime.h"

namespace vostrel::testing {

using Log = std::vector<std::string>;

// A library from one JSON document; the test fails when it does not load.
inline std::shared_ptr<const format::Library> makeLibrary(const std::string& json) {
  auto lib = std::make_shared<format::Library>();
  std::vector<format::LoadError> errors;
  format::parseLibraryJson(json, "test.json", *lib, errors);
  if (errors.empty()) format::validateLibrary(*lib, errors);
  for (const auto& e : errors) ADD_FAILURE() << e.str();
  return lib;
}

// Starts return increasing handles; a handle plays until it is stopped.
class RecordingBackend : public runtime::SoundBackend {
 public:
  runtime::SoundHandle start(const std::string& name, const format::SoundDef&,
                             double offsetMs) override {
    runtime::SoundHandle h = next_++;
    playing_.insert(h);
    started.emplace_back(name, offsetMs);
    return h;
  }
  void stop(runtime::SoundHandle h) override { playing_.erase(h); }
  bool isPlaying(runtime::SoundHandle h) const override { return playing_.count(h) != 0; }
  void prepare(const std::vector<std::string>& files) override { prepared.push_back(files); }
  bool waiting(runtime::SoundHandle h) const override { return late.count(h) != 0; }
  bool failed(runtime::SoundHandle h) const override { return broken.count(h) != 0; }
  int audible() const { return static_cast<int>(playing_.size()); }
  runtime::SoundHandle last() const { return next_ - 1; }

  std::vector<std::pair<std::string, double>> started;  // name and offset of each start
  std::vector<std::vector<std::string>> prepared;       // each list handed to prepare
  // Handles a test marks as still loading, or as never to sound.
  std::set<runtime::SoundHandle> late, broken;

 private:
  runtime::SoundHandle next_ = 1;
  std::set<runtime::SoundHandle> playing_;
};

// Records "<tag> construct", "<tag> <frame>" for every frame script it runs
// and "<tag> destroyed". A hook, when given, runs after the record of each
// frame script, so a test can act from inside a script.
class ScriptedClip : public runtime::MovieClip {
 public:
  using Hook = std::function<void(ScriptedClip&, int frame)>;
  ScriptedClip(Log* log, std::string tag, Hook hook)
      : log_(log), tag_(std::move(tag)), hook_(std::move(hook)) {}

  void onConstruct() override {
    log_->push_back(tag_ + " construct");
    for (int f = 1; f <= totalFrames(); ++f) {
      addFrameScript(f, [this, f] {
        log_->push_back(tag_ + " " + std::to_string(f));
        if (hook_) hook_(*this, f);
      });
    }
  }

  Log& log() { return *log_; }

 protected:
  void onDestroy() override {
    log_->push_back(tag_ + " destroyed");
    MovieClip::onDestroy();
  }

 private:
  Log* log_;
  std::string tag_;
  Hook hook_;
};

// A runtime over a library, with the recording backend and a shared log.
// The log is declared first so that it outlives the runtime's teardown.
struct Harness {
  explicit Harness(const std::string& json) : rt(makeLibrary(json)) {
    rt.attach({.sound = &backend});
  }
  // Links `className` to ScriptedClip, recording under the class name.
  void scripted(const std::string& className, const ScriptedClip::Hook& hook = {}) {
    rt.registerClass(className, [this, className, hook] {
      return std::make_shared<ScriptedClip>(&log, className, hook);
    });
  }
  // Runs `n` frame ticks.
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) rt.advance(1000.0 / rt.frameRate());
  }
  // Takes the script records gathered so far.
  Log take() { return std::exchange(log, {}); }
  // Takes the sound records of the runtime's event log.
  Log sounds() {
    Log out;
    for (auto& line : rt.log().takeSinceLast())
      if (line.rfind("devlog", 0) != 0) out.push_back(line);
    return out;
  }

  Log log;
  RecordingBackend backend;
  runtime::Runtime rt;
};

}  // namespace vostrel::testing
