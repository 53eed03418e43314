#pragma once
// Opening the save for a run, shared by the headless door and the window: the file the command
// line names (or the default one), a damaged file reported as it is moved aside, then the
// command line's --set values written before anything starts.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <variant>

#include "app/command_line.h"
#include "platform/store/save_path.h"
#include "platform/store/sqlite_store.h"

namespace ht {

// A save of its own for a run that must not touch the player's: a fresh folder in the system's
// temporary folder, removed with everything in it when this goes.
class ThrowawaySave {
public:
    ThrowawaySave() = default;
    ThrowawaySave(const ThrowawaySave&) = delete;
    ThrowawaySave& operator=(const ThrowawaySave&) = delete;
    ~ThrowawaySave() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    // False with `why` set when no folder can be made.
    bool create(std::string& why) {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) {
            why = "no temporary folder: " + ec.message();
            return false;
        }
        std::string pattern = (base / "hangtime-demo-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            why = "cannot create a folder in " + base.string() + ": " + std::strerror(errno);
            return false;
        }
        dir_ = pattern;
        return true;
    }
    [[nodiscard]] std::filesystem::path file() const { return dir_ / "save.db"; }

private:
    std::filesystem::path dir_;
};

// Writes an int or a float value under `key`, as its type says.
inline void storeValue(ProgressStore& store, const std::string& key,
                       const std::variant<std::int32_t, float>& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value))
        store.setInt(key, *i);
    else
        store.setFloat(key, std::get<float>(value));
}

// Null after printing one line to `err` when the save cannot be opened at all.
inline std::unique_ptr<SqliteStore> openSave(const CommandLine& options, std::ostream& err) {
    const std::filesystem::path path =
        options.save ? std::filesystem::path(*options.save) : defaultSavePath();
    std::unique_ptr<SqliteStore> save;
    try {
        auto opened = SqliteStore::open(path);
        if (opened.report) err << "hangtime: " << *opened.report << "\n";
        save = std::move(opened.store);
    } catch (const StoreError& e) {
        err << "hangtime: " << e.what() << "\n";
        return nullptr;
    }
    for (const auto& s : options.sets)
        storeValue(*save, s.key, s.value);
    return save;
}

} // namespace ht
