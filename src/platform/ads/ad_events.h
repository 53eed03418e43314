#pragma once
// Events of the primary advertising network. Handlers are called on the network's own worker
// thread, as a real network SDK calls them: a handler that touches game state must hand the
// work over to the game thread first.
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ht {

struct AdEventArgs {};

struct AdFailedToLoadEventArgs {
    std::string message;
};

struct Reward {
    std::string type;
    double amount = 0;
};

template <class Sender, class Args> class AdEvent {
public:
    using Handler = std::function<void(Sender& sender, const Args& args)>;

    AdEvent() = default;
    AdEvent(const AdEvent&) = delete;
    AdEvent& operator=(const AdEvent&) = delete;

    // Every attach adds a handler: attaching the same handler twice calls it twice per event.
    void attach(Handler h) {
        std::lock_guard lock(m_);
        handlers_.push_back(std::move(h));
    }
    [[nodiscard]] std::size_t handlerCount() const {
        std::lock_guard lock(m_);
        return handlers_.size();
    }

private:
    friend class AdCore;
    // Handlers run outside the lock so that one may attach further handlers.
    void raise(Sender& sender, const Args& args) const {
        std::vector<Handler> snapshot;
        {
            std::lock_guard lock(m_);
            snapshot = handlers_;
        }
        for (auto& h : snapshot)
            h(sender, args);
    }

    mutable std::mutex m_;
    std::vector<Handler> handlers_;
};

} // namespace ht
