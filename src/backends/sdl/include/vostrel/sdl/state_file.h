// The app's kept state on a desktop: one small file,
// $XDG_STATE_HOME/vostrel/state.json (progress.json beside it for the progress)
// (~/.local/state/vostrel/state.json when the variable is unset, empty or not an absolute path). It
// is replaced whole through a temporary file in the same folder and a rename, so a reader never
// finds half a state.
#pragma once

#include <filesystem>
#include <string>

#include "vostrel/platform/services.h"

namespace vostrel::player {

class StateFile : public platform::StateStore {
 public:
  // The file of that name in the folder the environment names (state.json
  // there is the reader's state, progress.json the child's progress); an empty
  // path when neither XDG_STATE_HOME nor HOME gives a usable folder.
  static std::filesystem::path defaultPath(const char* name = "state.json");

  explicit StateFile(std::filesystem::path path) : path_(std::move(path)) {}
  const std::filesystem::path& path() const { return path_; }

  // Removes the temporary files ("state.json.tmp.PID") of writes that a kill
  // or a crash interrupted: those of processes no longer running. A running
  // player's own file is left to it. Returns how many were removed.
  int removeStaleTemporaries();

  platform::ServiceResult<std::string> read(std::size_t maxBytes) override;
  platform::ServiceStatus write(const std::string& text) override;

 private:
  std::filesystem::path path_;
};

}  // namespace vostrel::player
