/*
 * Backs the app's service interfaces with SDL, Cairo and the system's interface list. Browser,
 * network and identity calls answer at once. The file and picture loaders also do their reading
 * inside the call, but post the finished result to a shared TaskQueue, so the callback runs only
 * when that queue is next run. Both loaders resolve their path against the install folder before
 * reading, and every load posts exactly one result, failed or not. DesktopPlatform owns the queue
 * and the services and hands out plain pointers to them.
 */
#include "desktop_services.h"

#include <SDL.h>
#include <cairo.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "assets.h"
#include "vostrel/runtime/log.h"

namespace vostrel::player {

namespace fs = std::filesystem;
using runtime::ServiceStatus;

size_t TaskQueue::run() {
  // Tasks posted while running wait for the next round.
  size_t n = tasks_.size();
  // The count is fixed before the loop: with two tasks queued, the first of which posts a third,
  // this round runs two, returns 2 and leaves the third. Without that, a task that reposts itself
  // would keep the loop going for ever.
  for (size_t i = 0; i < n; ++i) {
    // Moved out and popped before it runs, so a task that posts more work cannot disturb its own
    // storage in the queue.
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    if (task) task();
  }
  return n;
}

void DesktopKeepAwake::request() { SDL_DisableScreenSaver(); }

std::string DesktopIdentity::name() const { return SDL_GetPlatform(); }

// Sends nothing: it looks for an IPv4 or IPv6 address on an interface that is up, running and not
// loopback. A local network with no way out to the internet therefore counts as reachable.
bool DesktopNetwork::isReachable() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool reachable = false;
  for (ifaddrs* a = list; a && !reachable; a = a->ifa_next) {
    // An interface without an address has a null pointer here.
    if (!a->ifa_addr) continue;
    int family = a->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    unsigned flags = a->ifa_flags;
    reachable = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  // A match ends the loop through its condition rather than by returning, so the list is freed on
  // both outcomes.
  freeifaddrs(list);
  return reachable;
}

bool isOpenableLink(std::string_view url) {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view rest = url.substr(colon + 1);
  if (scheme == "http" || scheme == "https")
    return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
  if (scheme == "mailto") return !rest.empty();
  return false;
}

DesktopBrowser::DesktopBrowser(runtime::EventLog* log,
                               std::function<bool(const std::string&)> opener)
    : log_(log), opener_(std::move(opener)) {
  // SDL_OpenURL returns 0 on success, hence the comparison. A caller can pass its own opener to
  // keep links from reaching the system browser.
  if (!opener_) opener_ = [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; };
}

// Logs the reason, when there is a log, and returns the same text as the failure.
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

ServiceStatus DesktopBrowser::openRequest(const std::string& url, runtime::HttpMethod method,
                                          const std::vector<runtime::QueryVariable>& variables,
                                          const std::string& window) {
  if (method == runtime::HttpMethod::Post)
    return refuse("browser: cannot post to '" + url + "' (the system browser takes only links)");
  // The finished link goes through open, so a Get request meets the same scheme check as a plain
  // link.
  return open(runtime::appendQuery(url, variables), window);
}

void DesktopFiles::loadText(const std::string& relativePath,
                            std::function<void(const runtime::TextLoad&)> done) {
  runtime::TextLoad result;
  if (auto path = insideFolder(base_, relativePath)) {
    std::string why;
    if (auto bytes = readAsset(*path, &why)) {
      // Drops the three bytes of a UTF-8 byte order mark, which TextLoad promises not to contain.
      if (bytes->starts_with("\xEF\xBB\xBF")) bytes->erase(0, 3);
      result.text = std::move(*bytes);
    } else {
      result.status = runtime::LoadStatus::IoError;
      result.message = "cannot read '" + relativePath + "': " + why;
    }
  } else {
    result.status = runtime::LoadStatus::SecurityError;
    result.message = "'" + relativePath + "' is outside the install folder";
  }
  // The task owns both the callback and the result, since it runs after this call has returned and
  // its locals are gone.
  queue_->post([done = std::move(done), result = std::move(result)] {
    if (done) done(result);
  });
}

namespace {

struct PngReader {
  const std::string* data;
  size_t pos = 0;
};

// Cairo asks for exact lengths, so a file that is cut short fails here instead of yielding a
// partial chunk. pos never passes the size, which keeps the subtraction from wrapping.
cairo_status_t readChunk(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (r->data->size() - r->pos < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data->data() + r->pos, length);
  r->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

// Decodes PNG bytes into a premultiplied ARGB32 bitmap.
std::shared_ptr<const runtime::Bitmap> decodePng(const std::string& bytes) {
  PngReader reader{&bytes};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readChunk, &reader);
  std::shared_ptr<runtime::Bitmap> bitmap;
  // On failure Cairo returns a surface in an error state, not null, so the status has to be asked
  // for and the surface is still destroyed below.
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    cairo_format_t format = cairo_image_surface_get_format(s);
    const unsigned char* px = cairo_image_surface_get_data(s);
    // Only these two formats hold one 32-bit word per pixel, as the copy assumes. Others leave the
    // bitmap null, which load reports as an IoError.
    if (px && (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24)) {
      bitmap = std::make_shared<runtime::Bitmap>();
      bitmap->width = w;
      bitmap->height = h;
      bitmap->pixels.resize(static_cast<size_t>(w) * h);
      for (int y = 0; y < h; ++y) {
        // Rows are found by the stride, which may be wider than the picture; the copy is packed.
        // The top byte of an RGB24 pixel is undefined, so it is set to opaque: 0x00336699 becomes
        // 0xFF336699.
        const auto* row = reinterpret_cast<const std::uint32_t*>(px + y * stride);
        for (int x = 0; x < w; ++x)
          bitmap->pixels[static_cast<size_t>(y) * w + x] =
              format == CAIRO_FORMAT_RGB24 ? (row[x] | 0xFF000000u) : row[x];
      }
    }
  }
  cairo_surface_destroy(s);
  return bitmap;
}

}  // namespace

void DesktopImages::load(const std::string& source,
                         std::function<void(const runtime::ImageLoad&)> done) {
  runtime::ImageLoad result;
  auto fail = [&](runtime::LoadStatus status, std::string message) {
    result.status = status;
    result.message = std::move(message);
  };
  if (source.find("://") != std::string::npos) {
    fail(runtime::LoadStatus::SecurityError, "'" + source + "': remote pictures are not fetched");
  } else if (auto path = insideFolder(base_, source); !path) {
    fail(runtime::LoadStatus::SecurityError, "'" + source + "' is outside the install folder");
  } else {
    std::string why;
    auto bytes = readAsset(*path, &why);
    if (!bytes)
      fail(runtime::LoadStatus::IoError, "cannot read '" + source + "': " + why);
    else if (!(result.image = decodePng(*bytes)))
      fail(runtime::LoadStatus::IoError, "'" + source + "' is not a PNG picture");
  }
  // Moves result away, so fail, which writes to it by reference, must not be called after this.
  queue_->post([done = std::move(done), result = std::move(result)] {
    if (done) done(result);
  });
}

// Both loaders keep the address of this object's queue, so their results are delivered only if its
// owner runs that queue.
DesktopPlatform::DesktopPlatform(runtime::EventLog* log, const fs::path& installDir)
    : browser_(log), files_(installDir, &tasks_), images_(installDir, &tasks_) {}

// The pointers refer to members and last only as long as this platform. Services not set here stay
// null, which tells the app they do not exist.
runtime::Services DesktopPlatform::services() {
  runtime::Services s;
  s.keepAwake = &keepAwake_;
  s.identity = &identity_;
  s.network = &network_;
  s.browser = &browser_;
  s.ads = &ads_;
  s.rating = &rating_;
  s.share = &share_;
  s.files = &files_;
  s.images = &images_;
  return s;
}

}  // namespace vostrel::player
