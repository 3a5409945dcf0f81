// The desktop's kept state: where the file lives, whole replacement through a
// temporary file, and refusal of what must not be read.
#include "vostrel/sdl/state_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vostrel::player::StateFile;

namespace {

// Sets or clears an environment variable for one test, and puts it back.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class StateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vostrel_state_" + std::to_string(::getpid()));
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(StateFileTest, ThePathFollowsXdgStateHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string expected;
  } cases[] = {
      {"/xdg/state", "/home/a", "/xdg/state/vostrel/state.json"},
      {"", "/home/a", "/home/a/.local/state/vostrel/state.json"},
      {nullptr, "/home/a", "/home/a/.local/state/vostrel/state.json"},
      {"relative/state", "/home/a", "/home/a/.local/state/vostrel/state.json"},
      {nullptr, nullptr, ""},
      {"../x", "not/absolute", ""},
  };
  for (const auto& c : cases) {
    EnvVar xdg("XDG_STATE_HOME", c.xdg);
    EnvVar home("HOME", c.home);
    EXPECT_EQ(StateFile::defaultPath().string(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST_F(StateFileTest, WritesWholeThroughATemporaryFileAndReadsBack) {
  StateFile file(dir / "vostrel" / "state.json");
  EXPECT_FALSE(file.read(4096).ok());  // nothing yet
  ASSERT_TRUE(file.write("{\"page\":12,\"looping\":true}").ok);
  ASSERT_TRUE(file.write("{\"page\":3,\"looping\":false}").ok);
  auto back = file.read(4096);
  ASSERT_TRUE(back.ok()) << back.message;
  EXPECT_EQ(*back.value, "{\"page\":3,\"looping\":false}");
  // Only the state itself is left in the folder, readable by its owner alone.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir / "vostrel")) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "vostrel" / "state.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StateFileTest, RefusesWhatMustNotBeRead) {
  fs::create_directories(dir);
  {
    std::ofstream big(dir / "big.json");
    big << std::string(5000, ' ');
  }
  auto tooBig = StateFile(dir / "big.json").read(4096);
  EXPECT_FALSE(tooBig.ok());
  EXPECT_EQ(tooBig.message, "longer than 4096 bytes");
  ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
  EXPECT_EQ(StateFile(dir / "fifo.json").read(4096).message, "not a regular file");
  fs::create_directories(dir / "folder.json");
  EXPECT_EQ(StateFile(dir / "folder.json").read(4096).message, "not a regular file");
  // A state folder that cannot be made: the write fails, nothing else.
  { std::ofstream blocker(dir / "blocker"); }
  EXPECT_FALSE(StateFile(dir / "blocker" / "vostrel" / "state.json").write("{}").ok);
  EXPECT_FALSE(StateFile(fs::path()).write("{}").ok);
}

// Writes cut short by a kill leave their temporary file; the next start
// removes those of processes that are gone and keeps a running one's.
TEST_F(StateFileTest, RemovesTheTemporaryFilesOfInterruptedWrites) {
  fs::create_directories(dir);
  const std::string mine = "state.json.tmp." + std::to_string(::getpid());
  // Past the largest process number Linux hands out (2^22): no such process.
  for (const char* name : {"state.json.tmp.4194999", "state.json.tmp.4194998", "other.tmp.4194997",
                           "state.json.tmp.x1"})
    std::ofstream(dir / name) << "{";
  std::ofstream(dir / mine) << "{";
  std::ofstream(dir / "state.json") << "{}";
  EXPECT_EQ(StateFile(dir / "state.json").removeStaleTemporaries(), 2);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"other.tmp.4194997", "state.json", mine,
                                            "state.json.tmp.x1"}));
}

}  // namespace
