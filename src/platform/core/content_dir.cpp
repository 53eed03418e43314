#include "platform/core/content_dir.h"

#include <cstdlib>

namespace ht {

std::filesystem::path contentDir() {
    if (const char* env = std::getenv("HT_CONTENT_DIR"); env && *env) return env;
#ifdef HT_CONTENT_DIR
    return HT_CONTENT_DIR;
#else
    return "content";
#endif
}

} // namespace ht
