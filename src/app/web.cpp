#include "app/web.h"

// The whole door exists in the browser build only.
#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten.h>
#include <sqlite3.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/desktop_door.h"
#include "app/open_save.h"
#include "platform/store/save_file_service.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht {

namespace {

// Hooks into the page (webpage/index.html); each does nothing on a page without them.
EM_JS(void, pageSyncSave, (), {
    if (Module.htSyncSave) Module.htSyncSave();
});
EM_JS(void, pageGameStarted, (), {
    if (Module.htGameStarted) Module.htGameStarted();
});
EM_JS(void, pageFailed, (const char* message), {
    if (Module.htFailed) Module.htFailed(UTF8ToString(message));
});
EM_JS(void, pageSaveDamaged, (const char* report), {
    if (Module.htSaveDamaged) Module.htSaveDamaged(UTF8ToString(report));
});
EM_JS(void, pageExportSave, (), {
    if (Module.htExportSave) Module.htExportSave();
});
EM_JS(void, pageImportSave, (), {
    if (Module.htImportSave) Module.htImportSave();
});
EM_JS(int, pageWidth, (), { return Math.max(1, window.innerWidth | 0); });
EM_JS(int, pageHeight, (), { return Math.max(1, window.innerHeight | 0); });

inline constexpr const char* kWebSavePath = "/save/save.db";
// The 3D scene's pixels at most, about 1280x720: a phone's dense screen keeps its sharp
// widgets (the page gives the canvas up to two pixels per CSS pixel) while the scene is drawn
// at what its graphics can fill in a frame.
inline constexpr long long kScenePixels = 1280LL * 720LL;

struct WebGame {
    std::unique_ptr<SqliteStore> save;
    std::unique_ptr<GameHost> host;
    std::unique_ptr<DesktopDoor> door;
    SaveFileService saveFile{[] { pageExportSave(); }, [] { pageImportSave(); }};
    std::vector<PressAt> presses;
    std::size_t nextPress = 0;
    double lastMs = 0;
    int syncedChanges = -1;       // the save's change count when it was last handed to the page
    double retryCheckpointAt = 0; // after a refused checkpoint, the next try (ms)
};

// Hands the save to the page's storage once a write has been committed to the file: the log
// is folded into the file first, so the file alone is the whole save, and the page writes the
// pages of it that changed to IndexedDB (coalescing syncs that overlap).
void syncSaveIfWritten(WebGame& g) {
    sqlite3* db = g.save->connection();
    if (!db || !sqlite3_get_autocommit(db)) return; // inside a batch: wait for its commit
    const int changes = sqlite3_total_changes(db);
    if (changes == g.syncedChanges) return;
    const double now = emscripten_get_now();
    if (now < g.retryCheckpointAt) return;
    int logFrames = 0, folded = 0;
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &folded) !=
        SQLITE_OK) {
        // Busy for a moment: the commit stays in the log and the next try folds it.
        std::cerr << "hangtime: the save's log could not be folded into it: " << sqlite3_errmsg(db) << "\n";
        g.retryCheckpointAt = now + 1000;
        return;
    }
    g.syncedChanges = changes;
    pageSyncSave();
}

void step(void* arg) {
    auto& g = *static_cast<WebGame*>(arg);
    Engine& engine = g.host->engine();
    g.door->pollEvents();
    while (g.nextPress < g.presses.size() && g.presses[g.nextPress].seconds <= engine.frameClock() + 1e-6) {
        const PressAt& p = g.presses[g.nextPress++];
        Button* b = findButton(engine, p.button);
        if (!b || !b->click()) std::cout << "no active button named \"" << p.button << "\" to press\n";
    }
    const double now = emscripten_get_now();
    const float dt = g.lastMs > 0 ? static_cast<float>((now - g.lastMs) / 1000.0) : 1.0f / 60.0f;
    g.lastMs = now;
    // A tab in the background gets no frames: its return must not be one long step.
    g.door->frame(std::clamp(dt, 0.0f, 0.1f));
    g.door->present();
    syncSaveIfWritten(g);
}

WebGame* theGame = nullptr;

} // namespace

// For the page and its tests (webpage/index.html, tests/web): what the game shows and holds.
extern "C" {
// The scene being played ("" before the game started).
EMSCRIPTEN_KEEPALIVE const char* ht_scene() {
    static std::string name;
    name = theGame && theGame->host ? theGame->host->engine().sceneName() : "";
    return name.c_str();
}
// The page's safe area (CSS env(safe-area-inset-*): a notch, rounded corners, a home bar), in
// CSS pixels, which are the window's own: the game keeps its buttons inside it.
EMSCRIPTEN_KEEPALIVE void ht_set_safe_area(float left, float top, float right, float bottom) {
    if (theGame && theGame->door) theGame->door->setSafeArea(SafeArea{left, top, right, bottom});
}
// Hands the whole save to the page's storage now, changed or not (a save read from elsewhere).
EMSCRIPTEN_KEEPALIVE void ht_store_save() {
    if (!theGame || !theGame->save) return;
    theGame->syncedChanges = -2; // differs from any change count
    syncSaveIfWritten(*theGame);
}
// An integer of the save (0 when unset or before the game started).
EMSCRIPTEN_KEEPALIVE int ht_save_int(const char* key) {
    return theGame && theGame->save ? theGame->save->getInt(key) : 0;
}
// The player car's speed in km/h (0 outside a race).
// Frames back to back, as the desktop door runs unpaced for its benchmark (1), or once per
// animation frame as the player gets them (0).
EMSCRIPTEN_KEEPALIVE void ht_set_unpaced(int unpaced) {
    emscripten_set_main_loop_timing(unpaced ? EM_TIMING_SETIMMEDIATE : EM_TIMING_RAF, unpaced ? 0 : 1);
}
// The share of the canvas's height the 3D scene was last drawn at (0 without a scene).
EMSCRIPTEN_KEEPALIVE float ht_scene_scale() {
    if (!theGame || !theGame->door || !theGame->door->sceneStats().hasCamera) return 0;
    return theGame->door->sceneStats().renderScale;
}
EMSCRIPTEN_KEEPALIVE float ht_player_speed() {
    if (!theGame || !theGame->host) return 0;
    for (FollowCamera* c : theGame->host->engine().findComponents<FollowCamera>())
        if (VehicleController* car = c->playerCar()) return car->speed();
    return 0;
}
// The centre of the active widget `name` in the window's coordinates (those of its pointer
// events), with the window's size in them, as "x y width height": the page maps them onto the
// canvas's place on the screen, whatever the screen's density. "" when the screen has none.
EMSCRIPTEN_KEEPALIVE const char* ht_widget_centre(const char* name) {
    static std::string text;
    text.clear();
    if (!theGame || !theGame->door) return text.c_str();
    DesktopDoor& door = *theGame->door;
    if (auto c = door.widgetCentre(name)) {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(door.window().sdl(), &ww, &wh);
        text = std::to_string(c->x) + " " + std::to_string(c->y) + " " + std::to_string(ww) + " " +
               std::to_string(wh);
    }
    return text.c_str();
}
}

extern "C" {
// The boxes of the buttons and sliders on screen in the window's coordinates, then the window's
// size, as "w h;x0 y0 x1 y1;...": the page keeps its notes clear of them.
EMSCRIPTEN_KEEPALIVE const char* ht_button_boxes() {
    static std::string text;
    text.clear();
    if (!theGame || !theGame->door) return text.c_str();
    DesktopDoor& door = *theGame->door;
    int ww = 1, wh = 1;
    SDL_GetWindowSize(door.window().sdl(), &ww, &wh);
    text = std::to_string(ww) + " " + std::to_string(wh);
    const float scale = door.canvas().scale;
    for (const WidgetBox& b : door.widgetBoxesNow()) {
        if (!b.object->activeInHierarchy() || (!b.object->get<Button>() && !b.object->get<Slider>()))
            continue;
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Vec2& c : b.corners()) {
            x0 = std::min(x0, c.x * scale), y0 = std::min(y0, c.y * scale);
            x1 = std::max(x1, c.x * scale), y1 = std::max(y1, c.y * scale);
        }
        text += ";" + std::to_string(static_cast<int>(x0)) + " " + std::to_string(static_cast<int>(y0)) +
                " " + std::to_string(static_cast<int>(x1 + 1)) + " " +
                std::to_string(static_cast<int>(y1 + 1));
    }
    return text.c_str();
}
}

int runWeb(const CommandLine& options) {
    // Lives as long as the page: the browser's main loop calls step() with it.
    auto* g = new WebGame;
    theGame = g;
    CommandLine withSave = options;
    if (!withSave.save) withSave.save = kWebSavePath;
    std::ostringstream err;
    g->save = openSave(withSave, err);
    if (!err.str().empty()) std::cerr << err.str();
    // A damaged save was moved aside and a fresh one started: the player hears of it.
    if (g->save && !err.str().empty()) pageSaveDamaged(err.str().c_str());
    if (!g->save) {
        pageFailed(err.str().c_str());
        return 1;
    }
    try {
        HostOptions hostOptions;
        hostOptions.seed = options.seed;
        hostOptions.ads = options.ads;
        hostOptions.autopilot = options.autopilot;
        g->host = std::make_unique<GameHost>(*g->save, hostOptions);
        g->host->engine().provide(&g->saveFile);
        if (options.log)
            g->host->engine().debugLog().setSink(
                [](std::string_view line) { std::cout << "log: " << line << "\n"; });
        DesktopOptions desk;
        desk.scenePixels = kScenePixels;
        desk.window.width = options.windowSize ? options.windowSize->first : pageWidth();
        desk.window.height = options.windowSize ? options.windowSize->second : pageHeight();
        g->door = std::make_unique<DesktopDoor>(*g->host, desk);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        pageFailed(e.what());
        return 1;
    }
    if (!g->door->mixer().hasDevice())
        std::cerr << "hangtime: " << g->door->mixer().deviceNote() << "; playing silent\n";
    g->presses = options.presses;
    std::stable_sort(g->presses.begin(), g->presses.end(),
                     [](const PressAt& a, const PressAt& b) { return a.seconds < b.seconds; });
    g->host->startAt(options.scene.value_or(""));
    syncSaveIfWritten(*g);
    pageGameStarted();
    emscripten_set_main_loop_arg(step, g, 0, false);
    return 0;
}

} // namespace ht

#endif // __EMSCRIPTEN__
