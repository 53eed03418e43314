#pragma once
// The headless door's best times: --records lists them, --replay plays one back.
#include <iosfwd>

#include "app/command_line.h"

namespace ht {

// Every best time of the save: mode, level, time, date; a record of a level whose file has
// changed since is marked. Returns the exit code. Like the replay it only reads: a save that
// does not exist is refused in one line naming the path (exit 1), and no file is created.
int printRecords(const CommandLine& options, std::ostream& out, std::ostream& err);

// Plays the stored best run of `options.replay` back in its level, headless, and prints the
// finishing time it reaches beside the stored one. Nothing of the save is written. Exit code 0
// when the two agree.
int replayRecord(const CommandLine& options, std::ostream& out, std::ostream& err);

} // namespace ht
