// What the save path may point at. Only a regular file whose contents are damaged is ever moved
// aside; anything else is refused with one line and left exactly as it was.
#include "platform/store/sqlite_store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

namespace ht {
namespace {

using test::readBytes;
using test::writeBytes;

namespace fs = std::filesystem;

// The player the tests run as when the suite runs as root, for whom permissions do not apply.
constexpr uid_t kNobody = 65534;

// Every entry under `dir` (links not followed) with its kind and, for regular files, contents.
// SQLite's shared-memory index carries no data and is left out.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), dir).string();
        if (name.ends_with("-shm")) continue;
        const fs::file_status st = it->symlink_status();
        std::string what = std::to_string(static_cast<int>(st.type())) + ":";
        if (fs::is_symlink(st))
            what += fs::read_symlink(it->path()).string();
        else if (fs::is_regular_file(st))
            what += readBytes(it->path());
        out[name] = what;
    }
    return out;
}

void makeSave(const fs::path& p) {
    auto opened = SqliteStore::open(p);
    opened.store->setInt("TotalCoins", 8000);
    opened.store->setInt("HighestLevel0", 6);
}

void makeForeignDatabase(const fs::path& p) {
    sqlite3* db = nullptr;
    sqlite3_open(p.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; CREATE TABLE users(name TEXT); INSERT INTO users VALUES('ada')",
                 nullptr, nullptr, nullptr);
    // The row stays in the log only, so the log must be left in place for nothing to be lost.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
}

void makeNewerFormat(const fs::path& p) {
    sqlite3* db = nullptr;
    sqlite3_open(p.c_str(), &db);
    const std::string sql = "CREATE TABLE progress(key TEXT PRIMARY KEY, value ANY, extra ANY); "
                            "PRAGMA application_id=" +
                            std::to_string(SqliteStore::kApplicationId) + "; PRAGMA user_version=7";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

enum class Outcome { Opened, MovedAside, Refused };

struct PathCase {
    const char* name;
    // Builds what lies at the save path inside the case's folder.
    std::function<void(const fs::path& folder, const fs::path& save)> make;
    Outcome outcome;
    const char* messagePart; // in the refusal or the report
};
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

const PathCase kPaths[] = {
    {"damaged_regular_file",
     [](const fs::path&, const fs::path& save) {
         writeBytes(save, std::string(5000, '\x7f') + "not a save");
     },
     Outcome::MovedAside, "not a database"},
    {"sound_save", [](const fs::path&, const fs::path& save) { makeSave(save); }, Outcome::Opened, ""},
    {"directory_with_content",
     [](const fs::path&, const fs::path& save) {
         fs::create_directory(save);
         writeBytes(save / "letter.txt", "the player's own file");
     },
     Outcome::Refused, "is a directory"},
    {"fifo", [](const fs::path&, const fs::path& save) { ASSERT_EQ(::mkfifo(save.c_str(), 0644), 0); },
     Outcome::Refused, "is a named pipe"},
    {"socket",
     [](const fs::path&, const fs::path& save) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         const std::string name = save.string();
         ASSERT_LT(name.size(), sizeof addr.sun_path);
         std::copy(name.begin(), name.end(), addr.sun_path);
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         ::close(fd);
     },
     Outcome::Refused, "is a socket"},
    {"symlink_to_directory",
     [](const fs::path& folder, const fs::path& save) {
         fs::create_directory(folder / "home");
         writeBytes(folder / "home" / "notes.txt", "keep");
         fs::create_directory_symlink(folder / "home", save);
     },
     Outcome::Refused, "is a symbolic link to a directory"},
    {"symlink_to_device",
     [](const fs::path&, const fs::path& save) { fs::create_symlink("/dev/null", save); }, Outcome::Refused,
     "is a symbolic link to a character device"},
    {"log_is_a_directory",
     [](const fs::path&, const fs::path& save) {
         makeSave(save);
         fs::create_directory(save.string() + "-wal");
     },
     Outcome::Refused, "-wal is a directory"},
    {"read_only_file",
     [](const fs::path&, const fs::path& save) {
         makeSave(save);
         fs::permissions(save, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     Outcome::Refused, "no permission to read and write it"},
    {"unwritable_folder",
     [](const fs::path& folder, const fs::path& save) {
         makeSave(save);
         fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
     },
     Outcome::Refused, "is not writable"},
    {"another_programs_database", [](const fs::path&, const fs::path& save) { makeForeignDatabase(save); },
     Outcome::Refused, "another program's database"},
    {"newer_save_format", [](const fs::path&, const fs::path& save) { makeNewerFormat(save); },
     Outcome::Refused, "save format 7"},
};

// Opens the save in a child process, as an ordinary user when the tests run as root. Returns
// "opened", "moved: <report>" or "refused: <message>".
std::string openInChild(const fs::path& save) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string answer;
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(5);
        try {
            auto opened = SqliteStore::open(save);
            answer = opened.report ? "moved: " + *opened.report : "opened";
        } catch (const StoreError& e) {
            answer = std::string("refused: ") + e.what();
        } catch (...) {
            answer = "threw something else";
        }
        const auto written = ::write(fds[1], answer.data(), answer.size());
        ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 4);
    }
    ::close(fds[1]);
    std::string answer;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        answer.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child failed, status " + std::to_string(status);
    return answer;
}

void chownTree(const fs::path& dir, uid_t uid) {
    ASSERT_EQ(::lchown(dir.c_str(), uid, uid), 0);
    for (const auto& e : fs::recursive_directory_iterator(dir))
        ASSERT_EQ(::lchown(e.path().c_str(), uid, uid), 0) << e.path();
}

class SavePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SavePath, OnlyADamagedRegularFileIsEverMoved) {
    const PathCase& c = GetParam();
    test::TempDir dir;
    const fs::path folder = dir / "data";
    const fs::path save = folder / "save.db";
    fs::create_directory(folder);
    c.make(folder, save);
    if (::geteuid() == 0) {
        // The player owns their folder; the tests' temporary folder must let them reach it.
        fs::permissions(dir.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
        const fs::perms folderPerms = fs::status(folder).permissions();
        chownTree(folder, kNobody);
        fs::permissions(folder, folderPerms);
    }
    const auto before = snapshot(dir.path());

    const std::string answer = openInChild(save);
    // Let the test clean up a folder it made unwritable.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    const auto after = snapshot(dir.path());
    EXPECT_EQ(answer.find('\n'), std::string::npos) << "one line: " << answer;

    switch (c.outcome) {
    case Outcome::Opened:
        EXPECT_EQ(answer, "opened");
        break;
    case Outcome::Refused:
        EXPECT_EQ(answer.rfind("refused: ", 0), 0u) << answer;
        EXPECT_NE(answer.find(save.string()), std::string::npos) << answer;
        EXPECT_NE(answer.find(c.messagePart), std::string::npos) << answer;
        EXPECT_EQ(after, before) << "nothing may be moved or changed";
        break;
    case Outcome::MovedAside: {
        EXPECT_EQ(answer.rfind("moved: ", 0), 0u) << answer;
        EXPECT_NE(answer.find(c.messagePart), std::string::npos) << answer;
        // Everything else is as it was; the damaged file now lies under the name the report gives.
        std::string movedName;
        for (const auto& [name, what] : after)
            if (name.rfind("data/save.db.corrupt-", 0) == 0) movedName = name;
        ASSERT_FALSE(movedName.empty());
        EXPECT_NE(answer.find(movedName), std::string::npos) << answer;
        EXPECT_EQ(after.at(movedName), before.at("data/save.db"));
        for (const auto& [name, what] : before) {
            if (name != "data/save.db") {
                EXPECT_EQ(after.count(name), 1u) << name;
            }
        }
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SavePath, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// A second game on the same save is turned away until the first one has closed it.
TEST(SaveLock, ASecondProcessOnTheSameSaveIsRefused) {
    test::TempDir dir;
    const fs::path save = dir / "save.db";
    makeSave(save);
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto opened = SqliteStore::open(save);
        char c = 1;
        if (::write(ready[1], &c, 1) != 1) ::_exit(4);
        (void)::read(done[0], &c, 1); // hold the save until the parent has tried
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const std::string bytes = readBytes(save);
    try {
        (void)SqliteStore::open(save);
        ADD_FAILURE() << "the second open was let in";
    } catch (const StoreError& e) {
        EXPECT_EQ(std::string(e.what()), "the save " + save.string() + " is in use by another Hangtime");
    }
    EXPECT_EQ(readBytes(save), bytes);
    ASSERT_EQ(::write(done[1], &c, 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);

    // Once the first game has gone, the save opens again.
    auto opened = SqliteStore::open(save);
    EXPECT_EQ(opened.store->getInt("TotalCoins"), 8000);
}

} // namespace
} // namespace ht
