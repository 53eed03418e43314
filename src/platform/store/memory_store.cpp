/*
 * Forwards reads and writes to one value table held in the object; with no file behind it, the
 * batch calls inherited from the interface do nothing.
 */
#include "platform/store/memory_store.h"

namespace ht {

std::int32_t MemoryStore::getInt(std::string_view key) const {
    return table_.getInt(key);
}
void MemoryStore::setInt(std::string_view key, std::int32_t value) {
    table_.set(key, value);
}
float MemoryStore::getFloat(std::string_view key) const {
    return table_.getFloat(key);
}
void MemoryStore::setFloat(std::string_view key, float value) {
    table_.set(key, value);
}
std::vector<StoredEntry> MemoryStore::entries() const {
    return table_.entries();
}

} // namespace ht
