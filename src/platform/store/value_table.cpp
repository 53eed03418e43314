/*
 * Keeps one typed value per key, counts the real changes, and hands out the contents as a
 * key-sorted copy.
 */
#include "platform/store/value_table.h"

#include <algorithm>

namespace ht {

bool ValueTable::set(std::string_view key, StoredValue value) {
    if (auto it = map_.find(key); it != map_.end()) {
        // The type counts too: int 1 and float 1.0f compare unequal, so one replaces the other and
        // raises the count.
        if (it->second == value) return false;
        it->second = value;
    } else {
        map_.emplace(std::string(key), value);
    }
    ++changes_;
    return true;
}

std::vector<StoredEntry> ValueTable::entries() const {
    std::vector<StoredEntry> out;
    out.reserve(map_.size());
    for (const auto& [key, value] : map_)
        out.push_back(StoredEntry{key, value});
    std::sort(out.begin(), out.end(),
              [](const StoredEntry& a, const StoredEntry& b) { return a.key < b.key; });
    return out;
}

} // namespace ht
