#pragma once
// The in-memory map behind both stores. Reads must stay cheap (scripts read the store every
// frame in places), so lookups take a string_view without building a std::string.
#include "platform/store/progress_store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace ht {

using StoredValue = std::variant<std::int32_t, float>;

class ValueTable {
public:
    [[nodiscard]] const StoredValue* find(std::string_view key) const {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second;
    }

    // A key that holds the other type reads as that type's default.
    [[nodiscard]] std::int32_t getInt(std::string_view key) const {
        const StoredValue* v = find(key);
        const std::int32_t* i = v ? std::get_if<std::int32_t>(v) : nullptr;
        return i ? *i : 0;
    }
    [[nodiscard]] float getFloat(std::string_view key) const {
        const StoredValue* v = find(key);
        const float* f = v ? std::get_if<float>(v) : nullptr;
        return f ? *f : 0.0f;
    }

    // Counts as a change only when the key was absent or held another value; returns whether
    // it was one.
    bool set(std::string_view key, StoredValue value);
    [[nodiscard]] std::uint64_t changeCount() const { return changes_; }

    [[nodiscard]] std::vector<StoredEntry> entries() const;
    [[nodiscard]] std::size_t size() const { return map_.size(); }

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, StoredValue, KeyHash, std::equal_to<>> map_;
    std::uint64_t changes_ = 0;
};

} // namespace ht
