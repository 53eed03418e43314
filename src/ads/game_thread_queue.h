#pragma once
// Work handed from a foreign thread (the advertising network's worker) to the game thread.
// The lock guards only the list; the work itself runs on the game thread, outside the lock,
// so it may push more work or call back into the network freely.
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace ht {

class GameThreadQueue {
public:
    void push(std::function<void()> work) {
        std::lock_guard lock(m_);
        items_.push_back(std::move(work));
    }
    // Runs everything queued so far, in order. Work pushed meanwhile waits for the next drain.
    void drain() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(m_);
            batch.swap(items_);
        }
        for (auto& w : batch)
            w();
    }
    [[nodiscard]] bool empty() const {
        std::lock_guard lock(m_);
        return items_.empty();
    }

private:
    mutable std::mutex m_;
    std::vector<std::function<void()>> items_;
};

} // namespace ht
