#pragma once
// A course carried in a link: the course itself, packed small (a 30-piece course is a few
// hundred characters), so it fits in an address's fragment. What comes in a link is untrusted:
// decoding checks every byte and refuses with a message; nothing is kept until it decodes and
// its level loads.
#include <optional>
#include <string>
#include <string_view>

#include "editor/course.h"
#include "editor/course_build.h"

namespace ht::editor {

inline constexpr std::size_t kMaxLinkLength = 16384;

struct SharedCourse {
    Course course;
    BuildOptions options;
};

[[nodiscard]] std::string encodeCourseLink(const Course& course, const BuildOptions& options);
struct LinkRead {
    std::optional<SharedCourse> shared;
    std::string error; // empty when read
};
[[nodiscard]] LinkRead decodeCourseLink(std::string_view link);

} // namespace ht::editor
