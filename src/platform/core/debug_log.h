#pragma once
// The plain debug log that scripts write to. Kept for tests; the headless door prints it on
// request. Bounded so a long soak run does not grow without end.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace ht {

class DebugLog {
public:
    void write(std::string_view line);
    [[nodiscard]] const std::deque<std::string>& lines() const { return lines_; }
    [[nodiscard]] std::size_t count(std::string_view line) const;
    [[nodiscard]] bool contains(std::string_view line) const { return count(line) > 0; }
    // Lines that start with the given text.
    [[nodiscard]] std::size_t countPrefix(std::string_view prefix) const;
    void clear() { lines_.clear(); }
    // Every line is also handed to the sink (the headless door's --log prints it).
    void setSink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }
    void setCapacity(std::size_t n) { capacity_ = n; }

private:
    std::deque<std::string> lines_;
    std::function<void(std::string_view)> sink_;
    std::size_t capacity_ = 20000;
};

} // namespace ht
