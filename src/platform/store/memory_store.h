#pragma once
// A progress store that lives only as long as the object: for tests and for runs that must not
// touch the player's save.
#include "platform/store/progress_store.h"
#include "platform/store/value_table.h"

namespace ht {

class MemoryStore final : public ProgressStore {
public:
    [[nodiscard]] std::int32_t getInt(std::string_view key) const override;
    void setInt(std::string_view key, std::int32_t value) override;
    [[nodiscard]] float getFloat(std::string_view key) const override;
    void setFloat(std::string_view key, float value) override;
    [[nodiscard]] std::uint64_t changeCount() const override { return table_.changeCount(); }
    [[nodiscard]] std::vector<StoredEntry> entries() const override;

private:
    ValueTable table_;
};

} // namespace ht
