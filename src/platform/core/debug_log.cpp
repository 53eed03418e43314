/*
 * Keeps the newest lines up to the capacity, dropping the oldest to make room, and answers counts
 * by walking what is kept; the sink also gets lines that a zero capacity discards.
 */
#include "platform/core/debug_log.h"

#include <algorithm>

namespace ht {

void DebugLog::write(std::string_view line) {
    if (sink_) sink_(line);
    if (capacity_ == 0) return;
    if (lines_.size() >= capacity_) lines_.pop_front();
    lines_.emplace_back(line);
}

std::size_t DebugLog::count(std::string_view line) const {
    return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
}

std::size_t DebugLog::countPrefix(std::string_view prefix) const {
    return static_cast<std::size_t>(std::count_if(
        lines_.begin(), lines_.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

} // namespace ht
