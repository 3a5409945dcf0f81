/*
 * Collects log lines in order and hands out, on each takeSinceLast, only those added since the
 * previous take; clear() also resets that mark.
 */
#include "vostrel/runtime/log.h"

#include <cstddef>
#include <utility>

namespace vostrel::runtime {

void EventLog::add(std::string line) { lines_.push_back(std::move(line)); }

std::vector<std::string> EventLog::takeSinceLast() {
  std::vector<std::string> fresh(lines_.begin() + static_cast<std::ptrdiff_t>(taken_),
                                 lines_.end());
  taken_ = lines_.size();
  return fresh;
}

void EventLog::clear() {
  lines_.clear();
  taken_ = 0;
}

}  // namespace vostrel::runtime
