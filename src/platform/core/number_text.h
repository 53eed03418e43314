#pragma once
// Numbers as text and back: the shortest decimal text that reads back as the same number
// ("0.5", "37", "99.98333"), as std::to_chars writes it. Standard libraries without the
// floating-point std::to_chars / std::from_chars (the browser build's) get the same text from
// the C library's formatting, so both builds print and read alike.
#include <charconv>
#include <string>
#include <string_view>

namespace ht {

namespace detail {
// The shortest text of `v`, made with snprintf/strtod: as std::to_chars(v) (fixed or
// scientific, whichever is shorter, fixed on a tie), or always fixed.
[[nodiscard]] std::string shortestText(double v, bool isFloat, bool fixed);
// strtof with std::from_chars's rules: no leading space or '+', no hexadecimal, the whole text.
[[nodiscard]] bool readFloat(std::string_view text, float& out);
} // namespace detail

#if defined(__cpp_lib_to_chars)
[[nodiscard]] inline std::string numberText(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
[[nodiscard]] inline std::string numberText(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
// Never an exponent: 1e9 gives "1000000000".
[[nodiscard]] inline std::string fixedText(double v) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc{}) return numberText(v);
    return std::string(buf, r.ptr);
}
// The whole text as a float; false when it is not one or does not fit.
[[nodiscard]] inline bool readFloat(std::string_view text, float& out) {
    const char* e = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), e, out);
    return ec == std::errc{} && p == e;
}
#else
[[nodiscard]] inline std::string numberText(float v) {
    return detail::shortestText(v, true, false);
}
[[nodiscard]] inline std::string numberText(double v) {
    return detail::shortestText(v, false, false);
}
[[nodiscard]] inline std::string fixedText(double v) {
    return detail::shortestText(v, false, true);
}
[[nodiscard]] inline bool readFloat(std::string_view text, float& out) {
    return detail::readFloat(text, out);
}
#endif

} // namespace ht
