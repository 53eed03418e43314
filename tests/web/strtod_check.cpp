// The browser build reads numbers through its own fast path (src/platform/core/web_strtod.cpp):
// every text must give the C library's bits and stop where it stops. Run under node by
// scripts/web_test.sh; prints the texts that differ and fails on any.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

// Compares two readers of decimal text, the one std::strtod and std::strtof reach and the one
// behind the __real_ names, which the linker's --wrap option ties to the library's own functions.
// main feeds check a fixed list of edge cases and then 300000 generated numbers. Each check reads
// its text four times, as double and as float through both readers, and adds to a shared counter
// on a mismatch. main turns that counter into the exit status.
extern "C" double __real_strtod(const char* text, char** end);
extern "C" float __real_strtof(const char* text, char** end);

namespace {

int differences = 0;

void check(const std::string& text) {
    char* fastEnd = nullptr;
    char* libEnd = nullptr;
    const double fast = std::strtod(text.c_str(), &fastEnd);
    const double lib = __real_strtod(text.c_str(), &libEnd);
    char* fastEndF = nullptr;
    char* libEndF = nullptr;
    // The float is parsed from the text again, not cast from the double, because rounding twice
    // can give a different last bit.
    const float fastF = std::strtof(text.c_str(), &fastEndF);
    const float libF = __real_strtof(text.c_str(), &libEndF);
    // Bytes are compared because == would accept 0 for -0 and reject a NaN that matches itself.
    // The end pointers can be compared directly, as all four reads run over the same unchanged
    // buffer.
    if (std::memcmp(&fast, &lib, sizeof fast) != 0 || fastEnd != libEnd ||
        std::memcmp(&fastF, &libF, sizeof fastF) != 0 || fastEndF != libEndF) {
        // A text counts once even if both its double and its float differ. From the 21st on,
        // mismatches are counted but not printed.
        if (++differences <= 20)
            std::printf("differs: \"%s\": %.17g (%td) vs %.17g (%td); float %.9g (%td) vs %.9g (%td)\n",
                        text.c_str(), fast, fastEnd - text.c_str(), lib, libEnd - text.c_str(),
                        static_cast<double>(fastF), fastEndF - text.c_str(), static_cast<double>(libF),
                        libEndF - text.c_str());
    }
}

} // namespace

int main() {
    // What the content holds, and the edges of the fast path and of the C library's grammar.
    for (const char* text : {"0",
                             "-0",
                             "0.0",
                             "-0.0",
                             "5.",
                             "-.5",
                             ".5",
                             "12.5",
                             "-3.25",
                             "99.98333",
                             "0.1",
                             "0.3",
                             "1e5",
                             "1e-5",
                             "1E+22",
                             "1e22",
                             "1e23",
                             "1e-22",
                             "1e-23",
                             "123456789012345",
                             "1234567890123456",
                             "9007199254740993",
                             "0.000001",
                             "007.50",
                             "1e",
                             "1e+",
                             "1e-x",
                             "-",
                             ".",
                             "-.",
                             " 1",
                             "+1",
                             "0x10",
                             "-0X1p3",
                             "inf",
                             "-nan",
                             "2.5e-3x",
                             "1.5,2",
                             "3.4028235e38",
                             "3.4028236e38",
                             "1e39",
                             "1.17549435e-38",
                             "1e-46",
                             "1.7976931348623157e308",
                             "1e309",
                             "4.9e-324",
                             "1e-400",
                             "16777217",
                             "9999999",
                             "99999999",
                             "1e10",
                             "1e11",
                             "12345678e3",
                             "000000000000000000001",
                             "0.00000000000000000000000001"})
        check(text);
    // Random decimals of 1 to 18 digits, with and without a point and an exponent.
    std::mt19937_64 random(1);
    // The generator has a fixed seed, so each run checks the same texts; adding or removing a draw
    // changes those that follow.
    for (int i = 0; i < 300000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 18);
        // The point goes before digit number point: with 3 digits, 0 can give ".407" and 1 "4.07".
        // A value equal to digits is never reached by the loop, so no text here ends in a bare
        // point.
        const int point = static_cast<int>(random() % static_cast<std::uint64_t>(digits + 1));
        std::string text = random() % 2 ? "-" : "";
        for (int k = 0; k < digits; ++k) {
            if (k == point && random() % 2) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        // About a third get an exponent, from 0 - 30 = -30 to 60 - 30 = 30.
        if (random() % 3 == 0) text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
        check(text);
    }
    std::printf("strtod_check: %d texts read differently\n", differences);
    return differences == 0 ? 0 : 1;
}
