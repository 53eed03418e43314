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

    // Grows with every write that changes a stored value (and never otherwise), so a reader that
    // shows stored values every frame can compare it with the count it last saw and read again
    // only when something changed.
    [[nodiscard]] virtual std::uint64_t changeCount() const = 0;

    // Every stored key, sorted by key (for --dump and tests).
    [[nodiscard]] virtual std::vector<StoredEntry> entries() const = 0;

    // Writes made between beginBatch() and the matching endBatch() reach the file as one commit
    // (all or nothing, durable when the outermost endBatch returns). Batches nest; only the
    // outermost commits. Reads see every write at once, inside a batch as well. Prefer StoreBatch.
    virtual void beginBatch() {}
    virtual void endBatch() {}
};

// Groups the writes of one player action (a purchase, a payment with its progress step) into
// one commit for as long as it lives.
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
