#include "gameplay/author_runs.h"

#include <cstdio>
#include <stdexcept>

#include "gameplay/level_file.h"
#include "platform/core/content.h"
#include "platform/core/json_text.h"
#include "state/mode_names.h"
#include "state/race_runs.h"

namespace ht {

namespace {

struct IndexError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string levelStem(int mode, int level) {
    std::string name = levelFileName(mode, level);
    return name.substr(0, name.size() - 5); // without ".json"
}

// "ramps_07" -> mode and index.
bool levelOfStem(const std::string& stem, int& mode, int& level) {
    for (int m : {kModeRamps, kModeStunts})
        for (int k = 0; k < kLevelsPerMode; ++k)
            if (stem == levelStem(m, k)) {
                mode = m;
                level = k;
                return true;
            }
    return false;
}

std::optional<std::uint64_t> parseHash(const std::string& text) {
    if (text.size() != 16) return std::nullopt;
    std::uint64_t h = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return std::nullopt;
        h = h << 4 | static_cast<std::uint64_t>(d);
    }
    return h;
}

void readIndex(AuthorRuns& out, const nlohmann::json& doc, const std::string& source) {
    JsonReader<IndexError> top(source, doc, "");
    top.onlyKeys({"about", "runs"});
    const nlohmann::json& list = top.child("runs");
    if (!list.is_array()) top.fail("/runs", "must be a list, got " + describeJson(list));
    for (std::size_t i = 0; i < list.size(); ++i) {
        JsonReader<IndexError> r(source, list[i], "/runs/" + std::to_string(i));
        r.onlyKeys({"level", "car", "carName", "steps", "time", "levelHash", "file"});
        AuthorRun run;
        const std::string stem = r.text("level");
        if (!levelOfStem(stem, run.mode, run.level))
            r.fail(r.at("level"), "'" + stem + "' is not a level such as ramps_00 or stunts_19");
        run.car = static_cast<int>(r.whole("car", 0, 999));
        if (r.has("carName")) run.carName = r.text("carName");
        run.steps = static_cast<std::int32_t>(r.whole("steps", 1, RunRecording::kMaxFrames));
        const std::string hash = r.text("levelHash");
        const auto parsed = parseHash(hash);
        if (!parsed) r.fail(r.at("levelHash"), "'" + hash + "' is not 16 hex digits");
        run.levelHash = *parsed;
        run.file = r.text("file");
        if (run.file != authorRunFileName(run.mode, run.level))
            r.fail(r.at("file"), "must be " + authorRunFileName(run.mode, run.level));
        auto& slot = out.modes[static_cast<std::size_t>(run.mode)][static_cast<std::size_t>(run.level)];
        if (slot) r.fail(r.at("level"), stem + " has two runs");
        slot = std::move(run);
    }
}

} // namespace

const AuthorRun* AuthorRuns::find(int mode, int level) const {
    if ((mode != kModeRamps && mode != kModeStunts) || level < 0 || level >= kLevelsPerMode) return nullptr;
    const auto& slot = modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(level)];
    return slot ? &*slot : nullptr;
}

std::string authorRunFileName(int mode, int level) {
    return levelStem(mode, level) + ".run";
}

AuthorRuns loadAuthorRuns(const std::filesystem::path& dir) {
    AuthorRuns out;
    const std::filesystem::path file = dir / kAuthorRunsIndex;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return out;
    std::string error;
    const std::optional<std::string> text = readContentFile(file, error);
    if (!text) {
        out.errors.push_back(error);
        return out;
    }
    JsonText json = parseJsonText(*text, file.string());
    if (!json.ok()) {
        out.errors.push_back(json.error);
        return out;
    }
    try {
        readIndex(out, json.doc, file.string());
    } catch (const IndexError& e) {
        // Refused whole: a half-read index would give some levels medals from a broken file.
        out = AuthorRuns{};
        out.errors.push_back(e.what());
    }
    return out;
}

std::string authorRunsIndexText(const AuthorRuns& runs) {
    nlohmann::ordered_json doc;
    doc["about"] = "Made by " + std::string(kMakeAuthorRunsCommand) +
                   "; each run is the autopilot at full skill in the car named, on the level file "
                   "whose content hash is given. Do not edit by hand.";
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& mode : runs.modes)
        for (const auto& slot : mode) {
            if (!slot) continue;
            nlohmann::ordered_json r;
            r["level"] = levelStem(slot->mode, slot->level);
            r["car"] = slot->car;
            if (!slot->carName.empty()) r["carName"] = slot->carName;
            r["steps"] = slot->steps;
            r["time"] = formatRaceTime(slot->steps);
            r["levelHash"] = hashText(slot->levelHash);
            r["file"] = slot->file;
            list.push_back(std::move(r));
        }
    doc["runs"] = std::move(list);
    return doc.dump(1) + "\n";
}

AuthorRecording loadAuthorRecording(const std::filesystem::path& dir, const AuthorRun& run) {
    AuthorRecording out;
    const std::filesystem::path file = dir / run.file;
    std::string error;
    const std::optional<std::string> text = readContentFile(file, error);
    if (!text) {
        out.error = error;
        return out;
    }
    out.bytes.assign(text->begin(), text->end());
    DecodedRun decoded = decodeRun(out.bytes);
    if (!decoded.run) {
        out.error = file.string() + ": " + decoded.error;
        return out;
    }
    const RunRecording& r = *decoded.run;
    if (r.mode != run.mode || r.level != run.level || r.levelHash != run.levelHash ||
        r.finishFrame != run.steps)
        out.error = file.string() + ": the recording is not the run the index describes (" +
                    levelName(r.mode, r.level) + ", " + std::to_string(r.finishFrame) + " steps)";
    else
        out.run = std::move(decoded.run);
    return out;
}

std::filesystem::path authorRunsDir(Engine& engine) {
    return content(engine).dir() / kAuthorRunsFolder;
}

const AuthorRuns& gameAuthorRuns(Engine& engine) {
    return content(engine).get<AuthorRuns>([](Content& c) {
        AuthorRuns runs = loadAuthorRuns(c.dir() / kAuthorRunsFolder);
        for (const std::string& e : runs.errors)
            std::fprintf(stderr, "hangtime: %s; no level has medals\n", e.c_str());
        return runs;
    });
}

const AuthorRun* currentAuthorRun(Engine& engine, int mode, int level, std::uint64_t levelHash) {
    const AuthorRun* run = gameAuthorRuns(engine).find(mode, level);
    return run && run->levelHash == levelHash ? run : nullptr;
}

std::optional<MedalTimes> currentMedalTimes(Engine& engine, int mode, int level) {
    if (level < 0 || level >= kLevelsPerMode || (mode != kModeRamps && mode != kModeStunts))
        return std::nullopt;
    const auto& slot =
        gameLevels(engine).modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(level)];
    if (!slot) return std::nullopt;
    const AuthorRun* run = currentAuthorRun(engine, mode, level, slot->contentHash);
    if (!run) return std::nullopt;
    return medalTimes(run->steps);
}

} // namespace ht
