/*
 * Takes a level file named on the command line into the player's own collection. importCourse
 * reads the text, has parseLevel check it, picks a file name from the level's name and writes the
 * text unchanged. Reading and checking come before the folder is made, so a refused file leaves no
 * trace on disk.
 */
#include "app/course_import.h"

#include <fstream>
#include <iterator>
#include <ostream>
#include <system_error>

#include "editor/course_build.h"
#include "gameplay/level_file.h"
#include "platform/core/file_replace.h"
#include "platform/core/json_text.h"
#include "platform/store/save_path.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are, so this compares bytes. A file that cannot be opened
// counts as different.
bool sameText(const fs::path& file, const std::string& text) {
    std::ifstream in(file, std::ios::binary);
    std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.good() || in.eof() ? have == text : false;
}

} // namespace

int importCourse(const CommandLine& options, std::ostream& out, std::ostream& err) {
    // The caller must have checked that importCourse is set.
    const fs::path source = *options.importCourse;
    std::string error;
    const std::optional<std::string> text = readContentFile(source, error);
    if (!text) {
        err << "hangtime: --import: " << error << "\n";
        return 1;
    }
    const LevelLoad level = parseLevel(*text, source.string());
    if (!level.level) {
        err << "hangtime: --import: " << source.string() << " is not a level the game can race:\n";
        for (const std::string& e : level.errors)
            err << "  " << e << "\n";
        return 1;
    }
    const fs::path save = options.save ? fs::path(*options.save) : defaultSavePath();
    const fs::path folder = save.parent_path() / "courses";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        err << "hangtime: --import: cannot make the courses folder " << folder.string() << ": "
            << ec.message() << "\n";
        return 1;
    }
    // Under its own name; a different course of the same name is kept beside it, not over it.
    const std::string base = editor::courseFileName(level.level->name);
    // Drops the five characters of ".json": "loop.json" gives "loop", and the names tried next are
    // "loop_2.json", "loop_3.json" and so on.
    const std::string stem = base.substr(0, base.size() - 5);
    fs::path target = folder / base;
    // Stops at a free name or at a file with the same bytes, so a target that exists after the
    // loop is this very course.
    for (int n = 2; fs::exists(target, ec) && !sameText(target, *text); ++n)
        target = folder / (stem + "_" + std::to_string(n) + ".json");
    if (fs::exists(target, ec)) {
        out << "\"" << level.level->name << "\" is already kept, as " << target.string() << "\n";
        return 0;
    }
    if (!replaceFile(target, *text, error)) {
        err << "hangtime: --import: could not keep " << target.string() << ": " << error << "\n";
        return 1;
    }
    out << "imported \"" << level.level->name << "\" as " << target.string() << "\n";
    return 0;
}

} // namespace ht
