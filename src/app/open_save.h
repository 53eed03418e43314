#pragma once
// Opening the save for a run, shared by the headless door and the window: the file the command
// line names (or the default one), a damaged file reported as it is moved aside, then the
// command line's --set values written before anything starts.
#include <filesystem>
#include <memory>
#include <ostream>
#include <variant>

#include "app/command_line.h"
#include "platform/store/save_path.h"
#include "platform/store/sqlite_store.h"

namespace ht {

// Null after printing one line to `err` when the save cannot be opened at all.
inline std::unique_ptr<SqliteStore> openSave(const CommandLine& options, std::ostream& err) {
    const std::filesystem::path path = options.save ? std::filesystem::path(*options.save) : defaultSavePath();
    std::unique_ptr<SqliteStore> save;
    try {
        auto opened = SqliteStore::open(path);
        if (opened.report) err << "hangtime: " << *opened.report << "\n";
        save = std::move(opened.store);
    } catch (const StoreError& e) {
        err << "hangtime: " << e.what() << "\n";
        return nullptr;
    }
    for (const auto& s : options.sets) {
        if (const auto* i = std::get_if<std::int32_t>(&s.value))
            save->setInt(s.key, *i);
        else
            save->setFloat(s.key, std::get<float>(s.value));
    }
    return save;
}

} // namespace ht
