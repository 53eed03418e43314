// libFuzzer target for the content loaders: every content file the game reads goes through a
// parser that must either accept it or refuse it with its own error naming the file and the
// place. Any other exception, a crash or a sanitizer report is a finding.
//
// The first byte of the input picks the loader; the rest is the file's text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "gameplay/level_file.h"
#include "menus/garage_content.h"
#include "platform/ads/ad_settings.h"

namespace {

template <class Error, class Parse>
void refusedCleanly(Parse parse, std::string_view text, std::string_view source) {
    try {
        (void)parse(text, source);
    } catch (const Error& e) {
        // A refusal must say which file it is about.
        if (std::string_view(e.what()).find(source) == std::string_view::npos) {
            std::fprintf(stderr, "refusal does not name the file: %s\n", e.what());
            std::abort();
        }
    }
}

// The level loader reports instead of throwing: a refused file has at least one message, every
// message names the file, and nothing is half-read.
void levelRefusedCleanly(std::string_view text) {
    const std::string file = "content/levels/stunts_07.json";
    const ht::LevelLoad load = ht::parseLevel(text, file);
    if (load.level && !load.errors.empty()) {
        std::fprintf(stderr, "a level was read although it has problems: %s\n", load.errors.front().c_str());
        std::abort();
    }
    if (!load.level && load.errors.empty()) {
        std::fprintf(stderr, "a level was refused without a message\n");
        std::abort();
    }
    for (const auto& e : load.errors)
        if (e.find(file) == std::string::npos) {
            std::fprintf(stderr, "level message does not name the file: %s\n", e.c_str());
            std::abort();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0: refusedCleanly<ht::AdsSettingsError>(ht::parseAdsSettings, text, "content/ads.json"); break;
    case 1: levelRefusedCleanly(text); break;
    case 2: refusedCleanly<ht::GarageContentError>(ht::parseCars, text, "content/cars.json"); break;
    case 3: refusedCleanly<ht::GarageContentError>(ht::parseCharacters, text, "content/characters.json"); break;
    }
    return 0;
}
