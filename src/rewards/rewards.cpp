/*
 * Pays one watched video into a car or driver counter; the two public functions differ only in key
 * prefixes.
 */
#include "rewards/rewards.h"

#include <string>
#include <string_view>

#include "state/keys.h"

namespace ht {

namespace {

void creditVideo(ProgressStore& s, std::string_view counterPrefix, std::string_view ownedPrefix, int index) {
    std::string counterKey = keys::indexed(counterPrefix, index);
    int counter = s.getInt(counterKey);
    // From a counter of 3, two videos store 2 and then 1; the third writes the owned flag.
    if (counter <= 1)
        s.setInt(keys::indexed(ownedPrefix, index), 1);
    else
        s.setInt(counterKey, counter - 1);
}

} // namespace

void creditCarVideo(ProgressStore& s, int index) {
    creditVideo(s, keys::Watchavideo, keys::Car, index);
}
void creditDriverVideo(ProgressStore& s, int index) {
    creditVideo(s, keys::WatchaCharvideo, keys::Char, index);
}

} // namespace ht
