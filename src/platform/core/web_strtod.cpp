// The browser build's strtod and strtof (the linker sends every call here, see cmake/web.cmake).
// Its C library reads every number through 128-bit long doubles, done in software in
// WebAssembly, and the content's JSON holds thousands of numbers. The usual ones, at most 15
// significant digits for a double (7 for a float) and a power of ten that is exact in the type,
// are one correctly rounded multiplication or division of two exact values, so the result is
// the correctly rounded number the C library gives, bit for bit (the native build reads the
// same values). Anything else goes to the C library.
#ifdef __EMSCRIPTEN__
#include <cstdint>
#include <cstdlib>

extern "C" double __real_strtod(const char* text, char** end);
extern "C" float __real_strtof(const char* text, char** end);

namespace {

struct Decimal {
    std::uint64_t digits = 0; // the significant digits as an integer
    int exponent = 0;         // value = digits * 10^exponent
    bool negative = false;
    const char* end = nullptr;
};

// A plain decimal ("-12.5", "3", "0.25e-3") of at most `maxDigits` significant digits;
// false for anything else (leading space, '+', hexadecimal, inf, nan, more digits).
bool readDecimal(const char* s, int maxDigits, Decimal& d) {
    const char* p = s;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    int significant = 0, seen = 0;
    auto digit = [&](char c, bool fraction) {
        ++seen;
        if (d.digits == 0 && c == '0') {
            if (fraction) --d.exponent;
            return true;
        }
        if (++significant > maxDigits) return false;
        d.digits = d.digits * 10 + static_cast<std::uint64_t>(c - '0');
        if (fraction) --d.exponent;
        return true;
    };
    while (*p >= '0' && *p <= '9')
        if (!digit(*p++, false)) return false;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9')
            if (!digit(*p++, true)) return false;
    }
    if (seen == 0) return false;
    if (*p == 'x' || *p == 'X') return false;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool negExp = false;
        if (*q == '-' || *q == '+') negExp = *q++ == '-';
        if (*q < '0' || *q > '9') return false; // "1e" / "1e+": the C library's business
        int e = 0;
        while (*q >= '0' && *q <= '9') {
            if (e > 10000) return false;
            e = e * 10 + (*q++ - '0');
        }
        d.exponent += negExp ? -e : e;
        p = q;
    }
    d.end = p;
    return true;
}

template <typename T, int MaxPower> bool exactPowerOfTen(int n, T& out) {
    if (n < 0 || n > MaxPower) return false;
    T v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10; // exact: 10^n fits the type's mantissa for n <= MaxPower
    out = v;
    return true;
}

} // namespace

extern "C" double __wrap_strtod(const char* text, char** end) {
    Decimal d;
    double scale = 0;
    if (readDecimal(text, 15, d) &&
        exactPowerOfTen<double, 22>(d.exponent < 0 ? -d.exponent : d.exponent, scale)) {
        const double m = static_cast<double>(d.digits); // exact: below 10^15
        double v = d.digits == 0 ? 0.0 : d.exponent < 0 ? m / scale : m * scale;
        if (d.negative) v = -v;
        if (end) *end = const_cast<char*>(d.end);
        return v;
    }
    return __real_strtod(text, end);
}

extern "C" float __wrap_strtof(const char* text, char** end) {
    Decimal d;
    float scale = 0;
    if (readDecimal(text, 7, d) &&
        exactPowerOfTen<float, 10>(d.exponent < 0 ? -d.exponent : d.exponent, scale)) {
        const float m = static_cast<float>(d.digits); // exact: below 10^7 < 2^24
        float v = d.digits == 0 ? 0.0f : d.exponent < 0 ? m / scale : m * scale;
        if (d.negative) v = -v;
        if (end) *end = const_cast<char*>(d.end);
        return v;
    }
    return __real_strtof(text, end);
}

#endif // __EMSCRIPTEN__
