#pragma once
// Writing a whole file so that a reader never sees half of it: the bytes go to a file of its own
// beside the target, are checked and synced, and only then renamed over the target. A full disk
// or a cut-off write leaves whatever was there before; a target that is not a regular file (a
// device, a pipe, a link, a folder) is never replaced.
#include <filesystem>
#include <string>
#include <string_view>

namespace ht {

// What lies at `file` when it is something a whole-file write must not replace; empty when
// nothing or a regular file does.
[[nodiscard]] std::string notReplaceable(const std::filesystem::path& file);

// Writes `bytes` as the whole of `file`, creating its folder. On failure returns false with
// the reason in `error` ("...; nothing was replaced" when the write itself failed).
bool replaceFile(const std::filesystem::path& file, std::string_view bytes, std::string& error);

} // namespace ht
