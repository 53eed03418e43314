/*
 * Formats floating-point numbers as short decimal text and parses floats strictly, using the C
 * library. shortestText() finds the digits and decimal exponent first, then lays them out as fixed
 * or scientific text.
 */
#include "platform/core/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ht::detail {

std::string shortestText(double v, bool isFloat, bool fixed) {
    if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    std::string sign = std::signbit(v) ? "-" : "";
    if (v == 0) return sign + "0";
    // The fewest significant digits that read back as the same number; those digits are the
    // correctly rounded ones, as std::to_chars picks them.
    char buf[400];
    std::string digits;
    int exponent = 0;
    // Seventeen significant digits identify any double, so the last pass is accepted without a
    // match.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(v));
        const bool same = isFloat ? std::strtof(buf, nullptr) == static_cast<float>(std::fabs(v))
                                  : std::strtod(buf, nullptr) == std::fabs(v);
        if (!same && precision < 17) continue;
        const std::string text = buf;
        const std::size_t e = text.find('e');
        // Drops the point: "1.25e+01" gives digits "125" and exponent 1, later laid out as "12.5".
        // With one digit there is no point and e is 1.
        digits = text.substr(0, 1) + (e > 2 ? text.substr(2, e - 2) : "");
        exponent = std::atoi(text.c_str() + e + 1);
        break;
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int n = static_cast<int>(digits.size());
    std::string fixedForm;
    if (exponent >= 0) {
        // Padding the digits with zeros would be wrong for large values: 1e23 as a double is
        // 99999999999999991611392.
        if (n <= exponent + 1) {
            // A whole number is written with all its digits, exactly.
            std::snprintf(buf, sizeof buf, "%.0f", std::fabs(v));
            fixedForm = buf;
        } else
            fixedForm = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                        digits.substr(static_cast<std::size_t>(exponent + 1));
    } else {
        // For 0.005 the digits are "5" and the exponent is -3, so two zeros go between the point
        // and the 5.
        fixedForm = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    if (fixed) return sign + fixedForm;
    std::snprintf(buf, sizeof buf, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    const std::string scientific = digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + buf;
    // 100000 becomes "1e+05", one character shorter, while 10000 ties at five and stays fixed.
    return sign + (scientific.size() < fixedForm.size() ? scientific : fixedForm);
}

bool readFloat(std::string_view text, float& out) {
    if (text.empty()) return false;
    const char c = text.front();
    if (c == '+' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return false;
    // strtof needs a terminating null, which a string_view does not promise.
    const std::string s(text);
    const std::size_t digitsAt = s[0] == '-' ? 1 : 0;
    if (s.size() > digitsAt + 1 && s[digitsAt] == '0' && (s[digitsAt + 1] == 'x' || s[digitsAt + 1] == 'X')) {
        out = 0; // std::from_chars reads the "0" and stops at the 'x'
        return false;
    }
    // strtof sets errno on a range error but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // Trailing text such as the "x" in "1.5x" leaves end short of the string's end; out then keeps
    // its old value.
    if (end != s.c_str() + s.size() || errno == ERANGE) return false;
    out = v;
    return true;
}

} // namespace ht::detail
