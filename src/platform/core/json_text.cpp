#include "platform/core/json_text.h"

#include <cstddef>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "platform/core/printable.h"

namespace ht {

namespace {

// Reads the text as the parser does and stops at the first key given twice in one object, with
// its JSON pointer and the byte just past it. The parser itself keeps the last of the two
// silently, and a level whose second "size" quietly wins is a typo nobody sees.
class DuplicateKeys final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit DuplicateKeys(const std::size_t& consumed) : consumed_(consumed) {}

    bool null() override { return element(); }
    bool boolean(bool) override { return element(); }
    bool number_integer(number_integer_t) override { return element(); }
    bool number_unsigned(number_unsigned_t) override { return element(); }
    bool number_float(number_float_t, const string_t&) override { return element(); }
    bool string(string_t&) override { return element(); }
    bool binary(binary_t&) override { return element(); }
    bool start_object(std::size_t) override {
        element();
        stack_.push_back(Level{true, {}, {}, 0, 0});
        return true;
    }
    bool key(string_t& k) override {
        Level& top = stack_.back();
        top.key = k;
        if (!top.keys.insert(k).second) {
            found = true;
            pointer = place();
            key_ = k;
            at = consumed_;
            return false;
        }
        return true;
    }
    bool end_object() override { return pop(); }
    bool start_array(std::size_t) override {
        element();
        stack_.push_back(Level{false, {}, {}, 0, 0});
        return true;
    }
    bool end_array() override { return pop(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    bool found = false;
    std::string pointer, key_;
    std::size_t at = 0;

private:
    struct Level {
        bool object;
        std::set<std::string> keys;
        std::string key;
        std::size_t next, current; // arrays: elements begun, and the one being read
    };
    bool element() {
        if (!stack_.empty() && !stack_.back().object) stack_.back().current = stack_.back().next++;
        return true;
    }
    bool pop() {
        stack_.pop_back();
        return true;
    }
    std::string place() const {
        std::string out;
        for (const Level& l : stack_) {
            out += '/';
            if (!l.object) {
                out += std::to_string(l.current);
                continue;
            }
            for (char c : l.key) // JSON pointer escapes
                out += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
        }
        return out;
    }
    const std::size_t& consumed_;
    std::vector<Level> stack_;
};

// A character iterator that counts how far the parser has read.
struct CountingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;
    const char* p;
    std::size_t* consumed;
    reference operator*() const { return *p; }
    CountingIterator& operator++() {
        ++p;
        ++*consumed;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& o) const { return p == o.p; }
    bool operator!=(const CountingIterator& o) const { return p != o.p; }
};

} // namespace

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
        std::size_t consumed = 0;
        DuplicateKeys dup(consumed);
        const CountingIterator first{text.data(), &consumed}, last{text.data() + text.size(), &consumed};
        nlohmann::json::sax_parse(first, last, &dup);
        if (dup.found) {
            out.doc = nullptr;
            out.error = prefix + lineAndColumn(text, dup.at > 0 ? dup.at - 1 : 0) + ": " + dup.pointer +
                        ": the key \"" + printableText(dup.key_) + "\" is given twice in one object";
        }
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
