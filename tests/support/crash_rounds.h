#pragma once
// Runs one player action again and again in forked children, the n-th child dying at the n-th
// write or sync of the save it makes (see crash_vfs.h), until a child finishes the action.
// After each child the parent looks at what the save holds.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "support/crash_vfs.h"

namespace ht::test {

struct CrashRound {
    long step;     // the write or sync the child died at
    bool finished; // the child got through the whole action instead
};

// `action` runs in the child with crash_vfs installed; it opens the save, calls
// crash_vfs::arm(step) and performs the action. `check` runs in the parent after each child.
// Returns the number of steps the whole action took.
inline long crashAtEveryStep(const std::function<void()>& prepare,
                             const std::function<void(long step)>& action,
                             const std::function<void(const CrashRound&)>& check, long maxSteps = 400) {
    for (long step = 0; step <= maxSteps; ++step) {
        prepare();
        const pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            try {
                crash_vfs::install();
                action(step);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(crash_vfs::kFinished);
        }
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code != crash_vfs::kCrashed && code != crash_vfs::kFinished)
            throw std::runtime_error("the child failed at step " + std::to_string(step) + " (status " +
                                     std::to_string(status) + ")");
        check(CrashRound{step, code == crash_vfs::kFinished});
        if (code == crash_vfs::kFinished) return step;
    }
    throw std::runtime_error("the action never finished");
}

} // namespace ht::test
