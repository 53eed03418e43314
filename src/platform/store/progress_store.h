#pragma once
// The progress store: the game's only state that survives a restart. A flat map from string
// keys to 32-bit integers or 32-bit floats. Absent keys read as 0 / 0.0, and so does a key
// that holds the other type.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ht {

struct StoredEntry {
    std::string key;
    std::variant<std::int32_t, float> value;
};

class ProgressStore {
public:
    virtual ~ProgressStore() = default;

    [[nodiscard]] virtual std::int32_t getInt(std::string_view key) const = 0;
    virtual void setInt(std::string_view key, std::int32_t value) = 0;
    [[nodiscard]] virtual float getFloat(std::string_view key) const = 0;
    virtual void setFloat(std::string_view key, float value) = 0;

    // Every stored key, sorted by key (for --dump and tests).
    [[nodiscard]] virtual std::vector<StoredEntry> entries() const = 0;

    virtual void beginBatch() {} // writes until the matching endBatch() land as one commit; nested
    virtual void endBatch() {}
};

// Holds a batch open for its scope.
class StoreBatch {
public:
    explicit StoreBatch(ProgressStore& s) : store_(s) { store_.beginBatch(); }
    ~StoreBatch() { store_.endBatch(); }
    StoreBatch(const StoreBatch&) = delete;
    StoreBatch& operator=(const StoreBatch&) = delete;

private:
    ProgressStore& store_;
};

} // namespace ht
