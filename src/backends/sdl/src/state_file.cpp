/*
 * Finds, reads and replaces a small state file under the user's state folder. write fills a
 * temporary file named after the process, syncs it to disk and only then renames it over the real
 * one, so a crash cannot put a half-written text under the real name. removeStaleTemporaries uses
 * the process number in such names to clear what dead writers left. An empty path, from
 * defaultPath finding no folder, makes reads and writes fail and the clearing do nothing.
 */
#include "vostrel/sdl/state_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace vostrel::player {

namespace fs = std::filesystem;
using platform::ServiceResult;
using platform::ServiceStatus;

namespace {
std::string errnoText() { return std::strerror(errno); }
}  // namespace

// A relative XDG_STATE_HOME such as "state" is passed over for HOME, as it would depend on the
// working directory.
fs::path StateFile::defaultPath(const char* name) {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state && fs::path(state).is_absolute()) return fs::path(state) / "vostrel" / name;
  const char* home = std::getenv("HOME");
  if (home && *home && fs::path(home).is_absolute())
    return fs::path(home) / ".local" / "state" / "vostrel" / name;
  return {};
}

int StateFile::removeStaleTemporaries() {
  if (path_.empty()) return 0;
  const std::string prefix = path_.filename().string() + ".tmp.";
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(path_.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    // At most nine digits are accepted, so the number fits pid_t: 999,999,999 is below
    // 2,147,483,647.
    if (!name.starts_with(prefix) || name.size() == prefix.size() ||
        name.size() > prefix.size() + 9)
      continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    // Zero must be ruled out before kill, where it would mean the caller's own process group. Only
    // ESRCH proves the process gone; EPERM, for one, means it runs under another user.
    const auto pid = static_cast<pid_t>(std::stol(digits));
    // kill with no signal only asks whether the process exists.
    if (pid == ::getpid() || pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    if (::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

// A file that does not exist is a failure with the system's text, while an empty one is a success
// with an empty text.
ServiceResult<std::string> StateFile::read(std::size_t maxBytes) {
  if (path_.empty()) return ServiceResult<std::string>::failure("no state folder");
  // Only a regular file is read, and never more than the limit: a FIFO, a
  // device or a huge file in its place is refused.
  int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return ServiceResult<std::string>::failure(errnoText());
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ServiceResult<std::string>::failure("not a regular file");
  }
  if (static_cast<std::size_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return ServiceResult<std::string>::failure("longer than " + std::to_string(maxBytes) +
                                               " bytes");
  }
  // The extra byte shows growth after fstat: with a limit of 100, getting 101 bytes means the file
  // is now too long.
  std::string text(maxBytes + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Copied before close, which may change errno.
      std::string why = errnoText();
      ::close(fd);
      return ServiceResult<std::string>::failure(why);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got > maxBytes)  // it grew while being read
    return ServiceResult<std::string>::failure("longer than " + std::to_string(maxBytes) +
                                               " bytes");
  text.resize(got);
  return ServiceResult<std::string>::success(std::move(text));
}

ServiceStatus StateFile::write(const std::string& text) {
  if (path_.empty()) return ServiceStatus::failure("no state folder");
  std::error_code ec;
  fs::create_directories(path_.parent_path(), ec);
  if (ec) return ServiceStatus::failure(path_.parent_path().string() + ": " + ec.message());
  fs::path tmp = path_;
  tmp += ".tmp." + std::to_string(::getpid());
  // Truncating clears a leftover from an earlier process with the same number, O_NOFOLLOW refuses
  // a symbolic link under that name, and 0600 keeps the state to its owner.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return ServiceStatus::failure(tmp.string() + ": " + errnoText());
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string why = errnoText();
      ::close(fd);
      ::unlink(tmp.c_str());
      return ServiceStatus::failure(tmp.string() + ": " + why);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    std::string why = errnoText();
    ::unlink(tmp.c_str());
    return ServiceStatus::failure(tmp.string() + ": " + why);
  }
  // Up to here a failure leaves the earlier state untouched. Both names are in one folder, so the
  // rename swaps them in a single step.
  if (::rename(tmp.c_str(), path_.c_str()) != 0) {
    std::string why = errnoText();
    ::unlink(tmp.c_str());
    return ServiceStatus::failure(path_.string() + ": " + why);
  }
  return ServiceStatus::success();
}

}  // namespace vostrel::player
