#pragma once
// Numbers in debug lines: the shortest decimal text that reads back as the same float
// ("0.5", "37", "99.98333").
#include <charconv>
#include <string>

namespace ht {

[[nodiscard]] inline std::string numberText(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace ht
