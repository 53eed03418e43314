// A screenshot replaces only a regular file at its path, and only with a whole picture.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "app/desktop_door.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

// Sets up something at the path of a screenshot, calls writePng on it and compares the folder
// before and after. Each test works in a temporary folder of its own, which is removed with its
// contents when the Folder goes out of scope. The parameterised test walks the kinds of entry that
// may stand at the path; the last one makes the write itself fail, in a child process.
struct Folder {
    fs::path path;
    Folder() {
        // mkdtemp writes the final name over the X's, so it needs a string it may change.
        std::string pattern = (fs::path(::testing::TempDir()) / "ht-shot-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry with its kind and, for regular files, contents; links are not followed.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const fs::file_status st = e.symlink_status();
        // The kind goes in front so that an empty file and a pipe, both without contents, still
        // differ.
        std::string what = std::to_string(static_cast<int>(st.type())) + ":";
        // Pipes and devices are recorded by kind alone: opening a pipe that has no writer would
        // block.
        if (fs::is_symlink(st))
            what += fs::read_symlink(e.path()).string();
        else if (fs::is_regular_file(st))
            what += bytesOf(e.path());
        out[fs::relative(e.path(), dir).string()] = what;
    }
    return out;
}

Screenshot picture() {
    Screenshot s;
    s.width = 64;
    s.height = 48;
    s.rgba.resize(64 * 48 * 4);
    // A row is 256 bytes, so i / 256 shifts each row by one: byte 0 is 0, byte 256 is 1. A flat
    // picture might pack into fewer than the 100 bytes the failed write below allows.
    for (std::size_t i = 0; i < s.rgba.size(); ++i)
        s.rgba[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return s;
}

struct Case {
    const char* name;
    std::function<void(const fs::path& dir, const fs::path& shot)> make;
    bool written;
    const char* why; // part of the reason when refused
};

const Case kCases[] = {
    {"nothing_there", [](const fs::path&, const fs::path&) {}, true, ""},
    {"an_older_picture", [](const fs::path&, const fs::path& p) { std::ofstream(p) << "old picture"; }, true,
     ""},
    {"symlink_to_a_file",
     [](const fs::path& d, const fs::path& p) {
         // The target lies inside the folder, so a write through the link would show in the
         // snapshot.
         std::ofstream(d / "target.txt") << "keep me";
         fs::create_symlink(d / "target.txt", p);
     },
     false, "symbolic link"},
    {"symlink_to_a_device", [](const fs::path&, const fs::path& p) { fs::create_symlink("/dev/null", p); },
     false, "symbolic link"},
    {"named_pipe", [](const fs::path&, const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, false,
     "named pipe"},
    {"directory",
     [](const fs::path&, const fs::path& p) {
         fs::create_directory(p);
         std::ofstream(p / "inside.txt") << "keep";
     },
     false, "directory"},
    {"device_node",
     [](const fs::path&, const fs::path& p) {
         // The skip only leaves this lambda; the test body has to ask IsSkipped and return by
         // itself.
         if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
         ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
     },
     false, "device"},
};

class ScreenshotPath : public ::testing::TestWithParam<Case> {};

TEST_P(ScreenshotPath, OnlyARegularFileOrNothingIsReplaced) {
    Folder dir;
    const fs::path shot = dir.path / "shot.png";
    GetParam().make(dir.path, shot);
    if (::testing::Test::IsSkipped()) return;
    const auto before = snapshot(dir.path);
    std::string why;
    const bool ok = writePng(shot, picture(), &why);
    const auto after = snapshot(dir.path);
    EXPECT_EQ(ok, GetParam().written) << why;
    if (GetParam().written) {
        EXPECT_EQ(bytesOf(shot).substr(1, 3), "PNG");
        // An older picture is replaced, so the count stays at 1; with nothing there it goes from 0
        // to 1.
        EXPECT_EQ(after.size(), before.size() + (before.count("shot.png") ? 0 : 1)) << "no file left over";
    } else {
        EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos);
        EXPECT_EQ(after, before) << "nothing may be replaced or left over";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ScreenshotPath, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A disk that fills during the write (a file size limit stands in for it) keeps the older
// picture and leaves no part file.
TEST(ScreenshotFile, AFailedWriteKeepsTheOlderPicture) {
    Folder dir;
    const fs::path shot = dir.path / "shot.png";
    std::ofstream(shot) << "the older picture";
    const auto before = snapshot(dir.path);
    // The size limit and the ignored signal stay in the child, so the test process can still write
    // files.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default this signal kills a process that passes its file size limit; ignored, the
        // write returns an error that writePng can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string why;
        // The child ends with _exit, which runs no destructors: otherwise its copy of dir could
        // delete the folder before the parent looks at it.
        const bool ok = writePng(shot, picture(), &why);
        ::_exit(!ok && why.find("nothing was replaced") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write must fail and say so";
    EXPECT_EQ(snapshot(dir.path), before);
}

} // namespace
} // namespace ht
