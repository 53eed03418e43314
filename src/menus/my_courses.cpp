/*
 * Shows the player's courses as pages of buttons and starts a race on the one pressed.
 * addMyCourses builds the widgets and hands them to the script; open then reads the folder into
 * courses_, goes to the first page and lets show fill the buttons. show and play turn a button's
 * place into a course by the same sum over page_, so whatever changes page_ or courses_ has to
 * call show before the next press. When the level screen starts again after a race, onStart
 * reopens the panel with the result.
 */
#include "menus/my_courses.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "editor/editor_session.h"
#include "gameplay/test_drive.h"
#include "platform/ui/layout.h"
#include "state/keys.h"
#include "state/race_runs.h"
#include "state/scene_names.h"

namespace ht {

namespace fs = std::filesystem;

// Takes the last race's ending from TestDrive. A negative outcome means there is nothing to report
// and the panel stays closed; a finish time, when present, wins over the outcome code.
void MyCourses::onStart() {
    if (panel) panel->setActive(false);
    TestDrive* drive = engine().service<TestDrive>();
    const TestDrive::Ending ended = drive ? drive->takeEnding(engine()) : TestDrive::Ending{};
    if (ended.outcome < 0) return;
    if (ended.finishSteps)
        told_ = "FINISHED IN " + formatRaceTime(*ended.finishSteps);
    else
        told_ = ended.outcome == kOutcomeTimeUp ? "TIME UP" : "NOT FINISHED";
    // told_ has to be set by now, since open runs show, which copies it into the note.
    open();
}

// Rebuilds the list and the refused count from nothing, so reading twice never doubles an entry.
// With no session or no folder the list is simply empty.
void MyCourses::read() {
    courses_.clear();
    refused_ = 0;
    const auto* session = engine().service<editor::EditorSession>();
    if (!session || !session->folder) return;
    std::error_code ec;
    std::vector<fs::path> files;
    // The error_code forms keep a missing or unreadable folder from throwing: the walk just stops,
    // and the files found so far are still loaded.
    for (fs::directory_iterator it(*session->folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") files.push_back(it->path());
    // A directory walk comes in no fixed order; sorting by path keeps each course in the same
    // place from one opening to the next.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        LevelLoad l = loadLevelFile(f);
        if (l.level)
            courses_.push_back(std::move(*l.level));
        else
            ++refused_;
    }
}

void MyCourses::open() {
    read();
    page_ = 0;
    show();
    if (panel) panel->setActive(true);
}

// Forgets the race result, so it shows until the panel is closed and not at the next opening.
void MyCourses::close() {
    told_.clear();
    if (panel) panel->setActive(false);
}

void MyCourses::page(int step) {
    // Rounds up: 13 courses give (13 + 5) / 6 = 3 pages. An empty list would give 0, and the max
    // keeps the clamp's upper bound from falling below its lower one.
    const int pages = std::max(1, (static_cast<int>(courses_.size()) + kPerPage - 1) / kPerPage);
    page_ = std::clamp(page_ + step, 0, pages - 1);
    show();
}

void MyCourses::play(int slot) {
    // Slot 2 on the second page (page_ 1) is course 1 * 6 + 2 = 8.
    const std::size_t i = static_cast<std::size_t>(page_ * kPerPage + slot);
    if (i >= courses_.size()) return;
    if (auto* drive = engine().service<TestDrive>())
        drive->start(engine(), courses_[i], std::string(scenes::LevelSelection));
}

// Fills the page's buttons and hides those past the end: with 8 courses the second page shows
// courses 6 and 7 and hides the other four buttons.
void MyCourses::show() {
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const std::size_t i = static_cast<std::size_t>(page_ * kPerPage) + k;
        entries[k]->setActive(i < courses_.size());
        if (i < courses_.size() && k < entryLabels.size()) entryLabels[k]->text = courses_[i].name;
    }
    if (!note) return;
    std::string text = told_;
    // An empty list replaces the race result, while the count of refused files is added after
    // whichever text stands, as in "TIME UP  1 file could not be read".
    if (courses_.empty()) text = "No courses yet: CREATE one on the mode screen";
    if (refused_ > 0)
        text += (text.empty() ? "" : "  ") + std::to_string(refused_) +
                (refused_ == 1 ? " file could not be read" : " files could not be read");
    note->text = text;
}

// The buttons' handlers hold a reference to the script, so the controller's component must live as
// long as they do.
MyCourses& addMyCourses(Engine& e, GameObject& canvas, GameObject& controller) {
    using namespace ui;
    auto& mine = controller.add<MyCourses>();
    GameObject& opener = button(
        e, "MyLevelsButton", &canvas, {{1.0f, 1.0f}, {-130, -50}, {210, 70}}, "MY LEVELS",
        [&mine] { mine.open(); }, palette::kButtonBlue);
    inPortrait(opener, {1.0f, 1.0f}, {-300, -135}, thumbScale({210, 70}));
    GameObject& p = panel(e, "MyLevelsPanel", &canvas, centred(0, 0, 760, 600));
    p.get<RectTransform>()->modal = true; // nothing behind it takes a press while it shows
    // Upright: taller and 1.6 times larger, each entry a thumb's height.
    constexpr float kGrow = 1.6f;
    const Vec2 top{0.5f, 0.0f};
    inPortrait(p, {0.5f, 0.5f}, {}, kGrow, {760, 1320});
    inPortrait(text(e, "MyLevelsTitle", &p, centred(0, -250, 600, 60), "MY LEVELS", 44, palette::kGold), top,
               {0, 80}, 1);
    GameObject& note = text(e, "MyLevelsNote", &p, centred(0, -195, 700, 40), "", 24, palette::kTextDim);
    inPortrait(note, top, {0, 150}, 1);
    mine.note = note.get<Text>();
    for (int k = 0; k < MyCourses::kPerPage; ++k) {
        GameObject& b = button(
            e, "MyLevel" + std::to_string(k) + "Button", &p,
            centred(0, -125 + static_cast<float>(k) * 66, 620, 58), "-", [&mine, k] { mine.play(k); },
            palette::kButtonGreen);
        // Rows 140 apart and 120 high leave a gap of 20 between thumbs.
        inPortrait(b, top, {0, 260 + static_cast<float>(k) * 140}, 1, {700, 120});
        // entries and entryLabels are paired by index in show, so each button must add exactly one
        // label, in the same order.
        mine.entries.push_back(&b);
        // The entry's caption is its button's own label.
        for (GameObject* c : b.children())
            if (auto* t = c->get<Text>()) mine.entryLabels.push_back(t);
    }
    GameObject& previous = button(
        e, "MyLevelsPreviousButton", &p, centred(-300, 255, 90, 64), "<", [&mine] { mine.page(-1); },
        palette::kButtonBlue);
    GameObject& next = button(
        e, "MyLevelsNextButton", &p, centred(300, 255, 90, 64), ">", [&mine] { mine.page(1); },
        palette::kButtonBlue);
    GameObject& close = button(
        e, "MyLevelsCloseButton", &p, centred(0, 255, 220, 64), "CLOSE", [&mine] { mine.close(); },
        palette::kButtonGrey);
    inPortrait(previous, top, {-280, 1230}, 1, {150, 120});
    inPortrait(next, top, {280, 1230}, 1, {150, 120});
    inPortrait(close, top, {0, 1230}, 1, {300, 120});
    mine.panel = &p;
    p.setActive(false);
    return mine;
}

} // namespace ht
