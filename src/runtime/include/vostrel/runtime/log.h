// An append-only record of what the app asked of the outside world: links
// opened, shares, mails, rating and advert calls, status console lines and
// developer log lines. The fake platform services write here, and the
// headless driver prints it, so a run can be checked as plain text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vostrel::runtime {

// Record lines start with a word naming their kind, e.g. "open URL WINDOW",
// "share TEXT|LINK", "mail TO SUBJECT", "rate ...", "ad ...", "status TEXT",
// "devlog TEXT".
class EventLog {
 public:
  void add(std::string line);

  // Every record added since the previous call (all of them on the first
  // call), oldest first. Records stay in all().
  std::vector<std::string> takeSinceLast();

  const std::vector<std::string>& all() const { return lines_; }

  // Forgets every record, and the position of the last take.
  void clear();

 private:
  std::vector<std::string> lines_;
  std::size_t taken_ = 0;
};

}  // namespace vostrel::runtime
