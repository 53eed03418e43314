#include "platform/core/json_text.h"

#include <fstream>

namespace ht {

std::optional<std::string> readContentFile(const std::filesystem::path& file, std::string& error) {
    // Checked before opening: opening a named pipe would wait for a writer forever.
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = file.string() + ": is not a regular file";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be opened";
        return std::nullopt;
    }
    auto tooBig = [&](std::uintmax_t size) {
        error = file.string() + ": is " + std::to_string(size) + " bytes, more than the " +
                std::to_string(kMaxContentFileBytes) + " a content file may have";
        return std::nullopt;
    };
    if (const auto size = std::filesystem::file_size(file, ec); !ec && size > kMaxContentFileBytes)
        return tooBig(size);
    // In pieces, stopping one byte past the limit in case the file grew since.
    std::string text;
    char chunk[1 << 16];
    while (in && text.size() <= kMaxContentFileBytes) {
        in.read(chunk, sizeof chunk);
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    if (text.size() > kMaxContentFileBytes) return tooBig(text.size());
    return text;
}

std::string lineAndColumn(std::string_view text, std::size_t byte) {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

std::string describeJson(const nlohmann::json& v) {
    if (v.is_string()) return "the text " + v.dump();
    if (v.is_object()) return "an object";
    if (v.is_array()) return "a list";
    if (v.is_null()) return "null";
    return v.dump();
}

JsonText parseJsonText(std::string_view text, std::string_view source) {
    JsonText out;
    const std::string prefix = std::string(source) + ": ";
    try {
        out.doc = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        // The parser's byte is one past the offending character.
        std::string what = e.what();
        if (auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
        out.error =
            prefix + lineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0) + ": not valid JSON (" + what + ")";
    } catch (const nlohmann::json::out_of_range& e) {
        // A number past the range of a double ("1e999"): the parser names the number, not its
        // place, so the place is where that number first appears.
        std::string what = e.what();
        if (auto p = what.find("number"); p != std::string::npos) what = what.substr(p);
        const auto q = what.find('\'');
        const auto at = q == std::string::npos ? std::string_view::npos
                                               : text.find(what.substr(q + 1, what.rfind('\'') - q - 1));
        out.error = prefix + lineAndColumn(text, at == std::string_view::npos ? 0 : at) +
                    ": not valid JSON (" + what + ")";
    }
    return out;
}

} // namespace ht
