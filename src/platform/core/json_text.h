#pragma once
// Reading the game's JSON content files (levels, cars, drivers, advert settings) with messages
// that name the file, the place inside it and the problem, e.g.
//   content/cars.json: /cars/3/bars/handling: must be a number from 0 to 1, got 1.4
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/content_dir.h"

namespace ht {

// The largest content file read: the biggest level is tens of kilobytes.
inline constexpr std::uintmax_t kMaxContentFileBytes = 4 * 1024 * 1024;

// The whole text of a content file. On failure nothing, with `error` set to
// "<path>: cannot be opened", "<path>: cannot be read", "<path>: is not a regular file" or
// "<path>: is N bytes, more than ...".
[[nodiscard]] std::optional<std::string> readContentFile(const std::filesystem::path& file,
                                                         std::string& error);

// Parses `text`. On failure, `error` holds "<source>: line L, column C: not valid JSON (...)",
// or, for a key given twice in one object (refused: one of them would be dropped unseen),
// "<source>: line L, column C: <JSON pointer>: the key "k" is given twice in one object".
struct JsonText {
    nlohmann::json doc;
    std::string error;
    [[nodiscard]] bool ok() const { return error.empty(); }
};
JsonText parseJsonText(std::string_view text, std::string_view source);

// "line 3, column 7" for a byte offset into `text`.
std::string lineAndColumn(std::string_view text, std::size_t byte);

// How a value that was not what a reader expected reads in a message.
std::string describeJson(const nlohmann::json& v);

// Walks one JSON object; the first problem throws `Error` with the source, the place (a JSON
// pointer such as "/cars/3/price") and what is wrong.
template <class Error> class JsonReader {
public:
    using json = nlohmann::json;

    JsonReader(std::string_view source, const json& obj, std::string path)
        : source_(source), obj_(obj), path_(std::move(path)) {
        if (!obj_.is_object()) fail(path_, "must be an object, got " + describeJson(obj_));
    }

    // A misspelt key must not be ignored quietly.
    void onlyKeys(std::initializer_list<std::string_view> keys) const {
        std::set<std::string_view> known(keys);
        for (auto it = obj_.begin(); it != obj_.end(); ++it)
            if (!known.count(it.key())) fail(at(it.key()), "unknown key");
    }

    [[nodiscard]] bool has(std::string_view key) const { return obj_.contains(key); }

    [[nodiscard]] const json& child(std::string_view key) const {
        auto it = obj_.find(key);
        if (it == obj_.end()) fail(at(key), "missing");
        return *it;
    }

    [[nodiscard]] std::string text(std::string_view key) const {
        const json& v = child(key);
        if (!v.is_string()) fail(at(key), "must be a text, got " + describeJson(v));
        auto s = v.get<std::string>();
        if (s.empty()) fail(at(key), "must not be empty");
        return s;
    }

    // A finite number in [lo, hi] (or (lo, hi] with loOpen); hi may be infinite.
    [[nodiscard]] double number(std::string_view key, double lo, double hi, bool loOpen = false) const {
        const json& v = child(key);
        if (!v.is_number()) fail(at(key), "must be a number, got " + describeJson(v));
        const double d = v.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi || (loOpen && d == lo)) {
            std::ostringstream os;
            os << "must be a number " << (loOpen ? "above " : "from ") << lo;
            if (std::isfinite(hi))
                os << " to " << hi;
            else if (!loOpen)
                os << " up";
            os << ", got " << v.dump();
            fail(at(key), os.str());
        }
        return d;
    }

    [[nodiscard]] long long whole(std::string_view key, long long lo, long long hi) const {
        const json& v = child(key);
        if (!v.is_number_integer()) fail(at(key), "must be a whole number, got " + describeJson(v));
        const long long n = v.get<long long>();
        if (n < lo || n > hi)
            fail(at(key),
                 "must be from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " + v.dump());
        return n;
    }

    [[nodiscard]] bool flag(std::string_view key) const {
        const json& v = child(key);
        if (!v.is_boolean()) fail(at(key), "must be true or false, got " + describeJson(v));
        return v.get<bool>();
    }

    [[nodiscard]] JsonReader object(std::string_view key) const {
        return JsonReader(source_, child(key), at(key));
    }
    [[nodiscard]] std::string at(std::string_view key) const { return path_ + "/" + std::string(key); }
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string_view source() const { return source_; }

    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw Error(std::string(source_) + ": " + (where.empty() ? "/" : where) + ": " + what);
    }

private:
    std::string_view source_;
    const json& obj_;
    std::string path_;
};

} // namespace ht
