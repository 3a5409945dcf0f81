#include "vostrel/sdl/desktop_services.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>

#include "vostrel/png/png.h"
#include "vostrel/runtime/log.h"
#include "vostrel/runtime/url.h"
#include "vostrel/sdl/assets.h"

namespace vostrel::player {

namespace fs = std::filesystem;
using platform::ServiceStatus;

// Each task is moved out and popped before it is called, so a task may post others without
// disturbing the one that runs. The count returned is that of the round, empty tasks included.
size_t TaskQueue::run() {
  // Tasks posted while running wait for the next round.
  size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    if (task) task();
  }
  return n;
}

void DesktopKeepAwake::request() { SDL_DisableScreenSaver(); }

std::string DesktopIdentity::name() const { return SDL_GetPlatform(); }

// Looks only at the local interfaces and sends nothing: true means that one besides loopback is up
// and running with an IPv4 or IPv6 address, not that any host answers.
bool DesktopNetwork::isReachable() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool reachable = false;
  for (ifaddrs* a = list; a && !reachable; a = a->ifa_next) {
    // getifaddrs lists interfaces without an address too, with a null ifa_addr.
    if (!a->ifa_addr) continue;
    int family = a->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    unsigned flags = a->ifa_flags;
    reachable = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return reachable;
}

namespace {

std::string lowered(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values other than EOF, which a plain char above 0x7F can be,
  // hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Whether every header of a mail link is one a mail program fills in as
// text. An `attach` or `attachment` header would make some of them attach a
// local file to the message the child is about to send.
bool plainMailHeaders(std::string_view rest) {
  size_t query = rest.find('?');
  if (query == std::string_view::npos) return true;
  std::string_view headers = rest.substr(query + 1);
  while (true) {
    size_t amp = headers.find('&');
    std::string_view pair = headers.substr(0, amp);
    // The name is compared decoded, so "%61ttach=x" is seen as "attach" and refused. Names outside
    // the short list below are refused as well, and so is the empty name that a trailing '&'
    // leaves.
    auto name = runtime::urlDecodeComponent(pair.substr(0, pair.find('=')));
    if (!name) return false;
    std::string n = lowered(*name);
    if (n != "to" && n != "cc" && n != "bcc" && n != "subject" && n != "body") return false;
    if (amp == std::string_view::npos) return true;
    headers.remove_prefix(amp + 1);
  }
}

// Whether the file is refused for its size (rather than missing or unreadable).
bool tooLarge(const fs::path& path, format::AssetKind kind) {
  std::error_code ec;
  // A file that cannot be sized sets ec and counts as not too large, so the log line for oversized
  // files is not written for a missing one.
  const std::uintmax_t size = fs::file_size(path, ec);
  return !ec && format::assetSizeProblem(kind, size).has_value();
}

}  // namespace

bool isOpenableLink(std::string_view url) {
  // Printable ASCII only: an address for another program is in its
  // percent-encoded form, and raw bytes above 0x7F could hide C1 controls or
  // direction overrides that disguise where a link leads.
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7F) return false;
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme = lowered(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 1);
  if (scheme == "http" || scheme == "https") {
    if (rest.size() <= 2 || rest.substr(0, 2) != "//" || rest[2] == '/') return false;
    // User information before the host ("https://good.example@evil.example/")
    // disguises where the link leads.
    const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    return authority.find('@') == std::string_view::npos;
  }
  if (scheme == "mailto") return !rest.empty() && plainMailHeaders(rest);
  return false;
}

DesktopBrowser::DesktopBrowser(runtime::EventLog* log,
                               std::function<bool(const std::string&)> opener)
    : log_(log), opener_(std::move(opener)) {
  // Without an opener of the caller's, links go to SDL_OpenURL, which returns 0 on success.
  if (!opener_) opener_ = [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; };
}

ServiceStatus DesktopBrowser::refuse(const std::string& why) {
  if (log_) log_->add("devlog " + why);
  return ServiceStatus::failure(why);
}

ServiceStatus DesktopBrowser::open(const std::string& url, const std::string&) {
  // The window name has no meaning for the system browser: it always opens
  // a new window or tab, and the app stays where it is.
  if (!isOpenableLink(url))
    return refuse("browser: refused to open '" + url + "' (only http, https and mailto links)");
  if (!opener_(url)) return refuse("browser: cannot open '" + url + "': " + SDL_GetError());
  return ServiceStatus::success();
}

ServiceStatus DesktopBrowser::openRequest(const std::string& url, platform::HttpMethod method,
                                          const std::vector<platform::QueryVariable>& variables,
                                          const std::string& window) {
  // A post is refused outright rather than sent as a link, which would put its variables into the
  // address.
  if (method == platform::HttpMethod::Post)
    return refuse("browser: cannot post to '" + url + "' (the system browser takes only links)");
  // The variables are joined on first, so open() checks the complete address that the browser will
  // get.
  return open(runtime::appendQuery(url, variables), window);
}

void DesktopFiles::loadText(const std::string& relativePath,
                            std::function<void(const platform::TextLoad&)> done) {
  platform::TextLoad result;
  // insideFolder gives no path for a refused name, which becomes a SecurityError; a path that is
  // allowed but cannot be read becomes an IoError.
  if (auto path = insideFolder(base_, relativePath)) {
    std::string why;
    if (auto bytes = readAsset(*path, format::AssetKind::Catalogue, &why)) {
      // A leading UTF-8 byte order mark, three bytes long, is dropped so that it does not show up
      // as text.
      if (bytes->starts_with("\xEF\xBB\xBF")) bytes->erase(0, 3);
      result.text = std::move(*bytes);
    } else {
      result.status = platform::LoadStatus::IoError;
      result.message = "cannot read '" + relativePath + "': " + why;
      if (log_ && tooLarge(*path, format::AssetKind::Catalogue))
        log_->add("devlog " + relativePath + " " + why + "; not read");
    }
  } else {
    result.status = platform::LoadStatus::SecurityError;
    result.message = "'" + relativePath + "' is outside the install folder";
  }
  // Posted on success and failure alike, so the callback never runs inside loadText. The task owns
  // the result and the callback, since the locals are gone by then.
  queue_->post([done = std::move(done), result = std::move(result)] {
    if (done) done(result);
  });
}

void DesktopImages::load(const std::string& source,
                         std::function<void(const platform::ImageLoad&)> done) {
  platform::ImageLoad result;
  auto fail = [&](platform::LoadStatus status, std::string message) {
    result.status = status;
    result.message = std::move(message);
  };
  if (source.find("://") != std::string::npos) {
    fail(platform::LoadStatus::SecurityError, "'" + source + "': remote pictures are not fetched");
  } else if (auto path = insideFolder(base_, source); !path) {
    fail(platform::LoadStatus::SecurityError, "'" + source + "' is outside the install folder");
  } else {
    std::string why;
    auto bytes = readAsset(*path, format::AssetKind::Picture, &why);
    auto bitmap = std::make_shared<platform::Bitmap>();
    if (!bytes && log_ && tooLarge(*path, format::AssetKind::Picture))
      log_->add("devlog " + source + " " + why + "; not read");
    if (!bytes)
      fail(platform::LoadStatus::IoError, "cannot read '" + source + "': " + why);
    else if (!png::decodePng(*bytes, source, *bitmap, &why))
      fail(platform::LoadStatus::IoError, why);
    else
      result.image = std::move(bitmap);
  }
  queue_->post([done = std::move(done), result = std::move(result)] {
    if (done) done(result);
  });
}

DesktopPlatform::DesktopPlatform(runtime::EventLog* log, const fs::path& installDir)
    : browser_(log),
      files_(installDir, &tasks_, log),
      images_(installDir, &tasks_, log),
      state_(StateFile::defaultPath()),
      progress_(StateFile::defaultPath("progress.json")) {
  platform::Services& s = services_;
  s.keepAwake = &keepAwake_;
  s.identity = &identity_;
  s.network = &network_;
  s.browser = &browser_;
  s.ads = &ads_;
  s.rating = &rating_;
  s.share = &share_;
  s.files = &files_;
  s.images = &images_;
  s.state = &state_;
  s.progress = &progress_;
  s.calendar = &calendar_;
  state_.removeStaleTemporaries();
  progress_.removeStaleTemporaries();
}

std::int64_t DesktopCalendar::today() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return now / 86'400;
  // The local date and time read as if they were UTC: whole days since 1970
  // are then the local date's.
  const std::time_t asUtc = timegm(&local);
  return asUtc >= 0 ? asUtc / 86'400 : (asUtc - 86'399) / 86'400;
}

}  // namespace vostrel::player
