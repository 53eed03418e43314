#include "app/autoplay.h"

#include <ostream>

namespace ht {

int runAutoplay(GameHost& host, const CommandLine& options, std::ostream& out) {
    (void)options;
    host.start();
    out << "autoplay is not available yet\n";
    return 0;
}

} // namespace ht
