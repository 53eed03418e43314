#pragma once
// Best times: for each level of each mode, the fastest completed run and when it was set,
// with the recording of that run (the ghost). A record belongs to the course it was driven
// on: the level file's content hash is part of its key, so a record of a level whose file has
// changed since is kept (and shown as such) while the changed level collects records of its
// own. Records only improve.
//
// In the save file they live in a table of their own beside the progress table; the progress
// store's keys are untouched. A table of the first layout (no medal, no stunt score) is given
// the two columns, zero for every record it holds, when the save is opened.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

struct sqlite3;

namespace ht {

class SqliteStore;

struct BestRun {
    int mode = 0;
    int level = 0;
    std::string levelHash;      // 16 hex digits: the content hash of the level file it was driven on
    std::int32_t steps = 0;     // finishing time in physics steps of 1/60 s
    std::string setAt;          // UTC, "YYYY-MM-DD HH:MM:SS"
    int medal = 0;              // the medal that time earned on that course: 0 none, 1 bronze .. 3 gold
    std::int32_t stuntBest = 0; // the best stunt score of a finished run on that course
};

class RecordStore {
public:
    virtual ~RecordStore() = default;

    // Every record, ordered by mode, level and course.
    [[nodiscard]] virtual std::vector<BestRun> all() const = 0;
    [[nodiscard]] virtual std::optional<BestRun> best(int mode, int level,
                                                      std::string_view levelHash) const = 0;
    // The recording kept with that record; empty when there is none.
    [[nodiscard]] virtual std::vector<std::uint8_t> recording(int mode, int level,
                                                              std::string_view levelHash) const = 0;
    // Keeps `run` and its recording when it is faster than the record of its level and course,
    // or is the first. Returns whether it was kept. Its medal and stunt score are kept apart,
    // each when it is better than the stored one, so a slower run can still raise the best
    // stunt score.
    virtual bool offer(const BestRun& run, std::span<const std::uint8_t> recording) = 0;

    // One line for each stored record that could not be read (and is left as it is).
    [[nodiscard]] const std::vector<std::string>& problems() const { return problems_; }

protected:
    std::vector<std::string> problems_;
};

class MemoryRecordStore final : public RecordStore {
public:
    [[nodiscard]] std::vector<BestRun> all() const override;
    [[nodiscard]] std::optional<BestRun> best(int mode, int level, std::string_view levelHash) const override;
    [[nodiscard]] std::vector<std::uint8_t> recording(int mode, int level,
                                                      std::string_view levelHash) const override;
    bool offer(const BestRun& run, std::span<const std::uint8_t> recording) override;

private:
    using Key = std::tuple<int, int, std::string>;
    struct Row {
        BestRun run;
        std::vector<std::uint8_t> recording;
    };
    std::map<Key, Row, std::less<>> rows_;
};

// The records table of a save file, on the save's own connection: a record offered while the
// save has a batch open lands in the same commit as the batch's other writes.
class SqliteRecordStore final : public RecordStore {
public:
    // A save without the table has no best times yet; the table is made in the commit of the
    // first record (held back and retried with the progress like any refused write). Null, with
    // `report` set to one line, when the save holds a "records" table of some other layout (it
    // is left alone) or the table cannot be read. Stored values are read at 64 bits; a row
    // out of range is skipped and named in problems() with the value it holds.
    [[nodiscard]] static std::unique_ptr<SqliteRecordStore> open(SqliteStore& save, std::string& report);

    [[nodiscard]] std::vector<BestRun> all() const override;
    [[nodiscard]] std::optional<BestRun> best(int mode, int level, std::string_view levelHash) const override;
    [[nodiscard]] std::vector<std::uint8_t> recording(int mode, int level,
                                                      std::string_view levelHash) const override;
    bool offer(const BestRun& run, std::span<const std::uint8_t> recording) override;

    // A record the table refused for good (not a refusal of the whole file, which the save
    // holds back and retries with the batch it belongs to) is reported here, by default to
    // stderr; the record stays in memory for the rest of the run, and the save's finish()
    // names it as not saved.
    using MessageHandler = std::function<void(const std::string&)>;
    void setMessageHandler(MessageHandler handler) { onMessage_ = std::move(handler); }
    // What those lines call a level: the game gives its names ("Ramps level 4"); without them
    // a level is named by its codes ("mode 0 level 4").
    using LevelNames = std::function<std::string(int mode, int level)>;
    void setLevelNames(LevelNames names) { levelNames_ = std::move(names); }

private:
    explicit SqliteRecordStore(SqliteStore& save);

    SqliteStore& save_;
    bool needsTable_ = false; // the file has no records table yet
    using Key = std::tuple<int, int, std::string>;
    std::map<Key, BestRun, std::less<>> rows_; // everything but the recordings, read at open
    MessageHandler onMessage_;
    LevelNames levelNames_;
};

// "YYYY-MM-DD HH:MM:SS" of a UTC time.
[[nodiscard]] std::string recordDate(int year, int month, int day, int hour, int minute, int second);

} // namespace ht
