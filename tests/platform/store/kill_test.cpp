// A process killed in the middle of a stream of writes leaves a save that opens cleanly and
// holds every write whose call had returned.
#include "platform/store/sqlite_store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace ht {
namespace {

constexpr int kKeys = 7;
constexpr int kFloatEvery = 5;

std::string keyFor(std::int32_t i) {
    return "Watchavideo" + std::to_string(i % kKeys);
}

// Writes 1, 2, 3 ... round-robin over kKeys integer keys (and every fifth one as a float),
// and reports each number through `ackFd` once its writes have returned. Never returns.
[[noreturn]] void writeForever(const std::filesystem::path& path, int ackFd) {
    try {
        auto opened = SqliteStore::open(path);
        for (std::int32_t i = 1;; ++i) {
            opened.store->setInt(keyFor(i), i);
            if (i % kFloatEvery == 0) opened.store->setFloat("gamemusic", static_cast<float>(i));
            if (::write(ackFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(4);
        }
    } catch (...) {
        ::_exit(3);
    }
}

struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

TEST(SqliteStoreKill, EveryAcknowledgedWriteSurvivesSigkill) {
    test::TempDir dir;
    // Kill at a few points of the stream, some of them a little after an acknowledgement so the
    // child is caught inside a commit.
    const struct {
        int acks;
        useconds_t extraDelay;
    } rounds[] = {{25, 0}, {60, 300}, {110, 900}};
    int round = 0;
    for (const auto& r : rounds) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::filesystem::path path = dir / ("save" + std::to_string(round++) + ".db");
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        Child child;
        child.pid = ::fork();
        ASSERT_GE(child.pid, 0);
        if (child.pid == 0) {
            ::close(fds[0]);
            writeForever(path, fds[1]);
        }
        ::close(fds[1]);

        std::int32_t lastAck = 0;
        int acks = 0;
        std::int32_t value = 0;
        while (acks < r.acks && ::read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
            lastAck = value;
            ++acks;
        }
        ASSERT_EQ(acks, r.acks) << "the writer stopped early";
        if (r.extraDelay > 0) ::usleep(r.extraDelay);
        ASSERT_EQ(::kill(child.pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
        child.pid = -1;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        // Acknowledgements already in the pipe when the child died also count.
        while (::read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
            lastAck = value;
        ::close(fds[0]);

        auto opened = SqliteStore::open(path);
        EXPECT_FALSE(opened.report) << *opened.report;
        const SqliteStore& s = *opened.store;
        // The writes of number lastAck + 1 may or may not have landed; nothing later was started.
        const std::int32_t inFlight = lastAck + 1;
        for (std::int32_t k = 0; k < kKeys; ++k) {
            std::int32_t acked =
                lastAck - ((lastAck - k) % kKeys + kKeys) % kKeys; // last acked i with i % kKeys == k
            if (acked <= 0) acked = 0;
            const std::int32_t stored = s.getInt(keyFor(k));
            const bool ok = stored == acked || (inFlight % kKeys == k && stored == inFlight);
            EXPECT_TRUE(ok) << keyFor(k) << " holds " << stored << ", last acknowledged " << acked;
        }
        const float ackedFloat = static_cast<float>(lastAck - lastAck % kFloatEvery);
        const float storedFloat = s.getFloat("gamemusic");
        EXPECT_TRUE(storedFloat == ackedFloat ||
                    (inFlight % kFloatEvery == 0 && storedFloat == static_cast<float>(inFlight)))
            << "gamemusic holds " << storedFloat << ", last acknowledged " << ackedFloat;
    }
}

} // namespace
} // namespace ht
