#include "vostrel/sdl/assets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace vostrel::player {

namespace fs = std::filesystem;

std::optional<std::string> readAsset(const fs::path& path, format::AssetKind kind,
                                     std::string* why) {
  auto fail = [&](std::string message) -> std::optional<std::string> {
    if (why) *why = std::move(message);
    return std::nullopt;
  };
  // Only a regular file is read, opened without blocking: a FIFO or a device
  // put in the install folder is refused at once instead of waiting for a
  // writer that never comes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  if (auto tooLarge = format::assetSizeProblem(kind, size)) return fail(*tooLarge);
  // One byte more than the file holds, so a file that changes while it is
  // read is noticed rather than read past its limit.
  std::string data(static_cast<size_t>(size) + 1, '\0');
  size_t got = 0;
  while (got < data.size()) {
    const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got != size) return fail("changed while it was read");
  data.resize(got);
  return data;
}

format::LoadResult loadLibrary(const fs::path& dir) {
  // As the driver and the web do: through the library's index when it
  // matches (its checks were passed when it was written; symbols are read as
  // they are needed), else read and checked in full. Every file is read as
  // the player reads its other assets.
  return format::loadLibraryDir(dir.string(), format::LoadMode::Indexed,
                                [](const fs::path& file, std::string* why) {
                                  return readAsset(file, format::AssetKind::Library, why);
                                });
}

std::optional<fs::path> insideFolder(const fs::path& base, const std::string& relative) {
  if (relative.empty() || relative.find('\0') != std::string::npos) return std::nullopt;
  if (relative.find('\\') != std::string::npos) return std::nullopt;  // paths use '/'
  fs::path rel(relative);
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
  // Inner steps are folded away first: "a/../b.png" becomes "b.png" and passes, while
  // "a/../../b.png" becomes "../b.png" and is refused below.
  fs::path norm = rel.lexically_normal();
  if (norm.empty() || norm == ".") return std::nullopt;
  if (*norm.begin() == "..") return std::nullopt;
  // A link inside the folder may lead elsewhere: what it resolves to must
  // stay below the folder too.
  std::error_code ec;
  const fs::path realBase = fs::weakly_canonical(base, ec);
  if (ec) return std::nullopt;
  const fs::path real = fs::weakly_canonical(base / norm, ec);
  if (ec) return std::nullopt;
  // With the folder /opt/app and a link pics in it to /srv, "pics/a.png" resolves to /srv/a.png,
  // which is "../../srv/a.png" from the folder and so refused.
  const fs::path inside = real.lexically_relative(realBase);
  if (inside.empty() || *inside.begin() == "..") return std::nullopt;
  return base / norm;
}

}  // namespace vostrel::player
