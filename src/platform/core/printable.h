#pragma once
// Text from outside the game (a save, a file someone edited) shown on a terminal or in a log:
// control characters and bytes outside printable ASCII are written as \xNN, so an edited file
// cannot move the cursor, recolour the terminal or split one message line into several.
#include <string>
#include <string_view>

namespace ht {

[[nodiscard]] inline std::string printableText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace ht
