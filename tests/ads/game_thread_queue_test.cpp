/*
 * Checks the queue that carries work from other threads to the game thread: push() may be called
 * on any thread, and drain() runs the work on its caller's thread. Order is kept for each
 * producer, and work pushed during a drain is left for the next one.
 */
#include "ads/game_thread_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ht {
namespace {

TEST(GameThreadQueue, WorkFromOtherThreadsRunsOnTheDrainingThreadInPushOrder) {
    GameThreadQueue q;
    constexpr int kThreads = 3, kEach = 200;
    std::vector<std::vector<int>> seen(kThreads); // touched by the draining thread only
    std::vector<std::thread::id> ranOn;
    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                q.push([&, t, i] {
                    seen[static_cast<std::size_t>(t)].push_back(i);
                    ranOn.push_back(std::this_thread::get_id());
                });
            // Counted after the thread's last push, so a count of three means all 600 items have
            // been queued.
            finished.fetch_add(1);
        });
    // Drain while the producers push, as the game thread does every frame.
    while (finished.load() < kThreads)
        q.drain();
    for (auto& p : producers)
        p.join();
    // The loop can end with items pushed after its last drain, and this call runs them before the
    // sizes are checked.
    q.drain();
    EXPECT_TRUE(q.empty());
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[static_cast<std::size_t>(t)].size(), static_cast<std::size_t>(kEach));
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)], i);
    }
    for (auto id : ranOn)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(GameThreadQueue, WorkQueuedWhileDrainingWaitsForTheNextDrain) {
    GameThreadQueue q;
    int runs = 0;
    q.push([&] {
        ++runs;
        q.push([&] { ++runs; });
    });
    q.drain();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(q.empty());
    q.drain();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(q.empty());
}

} // namespace
} // namespace ht
