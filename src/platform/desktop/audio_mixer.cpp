/*
 * Turns what the game scene is doing into a stereo mix synthesised sample by sample. On the game
 * thread, sync() lists the voices wanted this frame from audio sources and cars, then merges them
 * by key into voices_. On the device's thread, callback() hands its buffer to render(), which runs
 * sample() for each voice, sums the results and drops the voices that have faded out. Both sides
 * share voices_ and master_ under m_, while tracks_ is used without the lock and so belongs to the
 * thread that calls sync().
 */
#include "platform/desktop/audio_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht {

namespace {
constexpr float kTwoPi = 6.28318530718f;

// Only the haystack is lower-cased, so a needle must be given in lower case or it can never match.
bool contains(std::string_view hay, const char* needle) {
    std::string h(hay);
    std::transform(h.begin(), h.end(), h.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return h.find(needle) != std::string::npos;
}

// Keeps the fractional part, so a phase counted in cycles stays in one turn: 1.25 becomes 0.25 and
// -0.25 becomes 0.75.
float wrap(float p) {
    return p - std::floor(p);
}
} // namespace

// The first matching test wins, so the order of the lines is part of the rule. "engine_boost" is
// an Engine because that test precedes Boost, and "window_tap" is Wind, not Click. The object name
// must equal "BGM" exactly, while clip names match in either case.
SoundKind soundKindFor(std::string_view clip, std::string_view object) {
    if (object == "BGM") return SoundKind::Music;
    if (contains(clip, "cheer") || contains(clip, "crowd"))
        return contains(clip, "finish") ? SoundKind::FinishCheer : SoundKind::Cheer;
    if (contains(clip, "squeal") || contains(clip, "tyre")) return SoundKind::Squeal;
    if (contains(clip, "wind")) return SoundKind::Wind;
    if (contains(clip, "thump") || contains(clip, "landing")) return SoundKind::Thump;
    if (contains(clip, "engine") || contains(clip, "motor") || contains(clip, "idle"))
        return SoundKind::Engine;
    if (contains(clip, "blow")) return SoundKind::BlowOff;
    if (contains(clip, "boost") || contains(clip, "nitro") || contains(clip, "nos")) return SoundKind::Boost;
    if (contains(clip, "explo") || contains(clip, "blast") || contains(clip, "boom"))
        return SoundKind::Explosion;
    if (contains(clip, "music") || contains(clip, "bgm") || contains(clip, "theme")) return SoundKind::Music;
    if (contains(clip, "click") || contains(clip, "button") || contains(clip, "tap")) return SoundKind::Click;
    return SoundKind::Chime;
}

AudioMixer::AudioMixer(bool openDevice) {
    if (!openDevice) {
        note_ = "no audio device requested";
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        note_ = std::string("no sound: ") + SDL_GetError();
        return;
    }
    // Kept apart from device_, so that a device that fails to open still has its subsystem shut
    // down by the destructor.
    audioInit_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioMixer::callback;
    want.userdata = this;
    // Allowing no changes (the last 0) makes SDL convert to the hardware's format itself, so
    // render() can count on 48 kHz stereo floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        note_ = std::string("no sound: ") + SDL_GetError();
        return;
    }
    note_ =
        std::string("sound on \"") + (SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") + "\"";
    // SDL opens a device paused; from here the callback may run on its own thread, so what it
    // reads must be set up before this line.
    SDL_PauseAudioDevice(device_, 0);
}

AudioMixer::~AudioMixer() {
    // The device goes first: its callback holds a pointer to this mixer and must have stopped
    // before the members are destroyed.
    if (device_) SDL_CloseAudioDevice(device_);
    if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioMixer::callback(void* self, std::uint8_t* stream, int len) {
    // SDL counts in bytes and a frame is two 4-byte floats, so 8192 bytes are 1024 frames.
    static_cast<AudioMixer*>(self)->render(reinterpret_cast<float*>(stream),
                                           len / static_cast<int>(2 * sizeof(float)));
}

void AudioMixer::sync(Engine& engine, float dt) {
    std::vector<Voice> wanted;
    // A stopped game clock (the pause) hushes the world: engines, boosts, blasts. The music
    // and the buttons' sounds go on.
    const bool worldStopped = engine.timeScale() <= 0.0f;
    for (AudioSource* s : engine.findComponents<AudioSource>()) {
        if (!s->enabled() || !s->isPlaying()) continue;
        const SoundKind kind = soundKindFor(s->clip.name, s->gameObject().name());
        // Skipping before advance() leaves a hushed source's play head where it was while the
        // clock is stopped.
        if (worldStopped && kind != SoundKind::Music && kind != SoundKind::Click) continue;
        s->advance(dt);
        Voice v;
        v.key = s;
        v.kind = kind;
        v.volume = std::clamp(s->volume, 0.0f, 1.0f);
        v.pitch = std::clamp(s->pitch, 0.1f, 4.0f);
        v.loop = s->loop;
        // The floor also keeps sample() from dividing by zero where it uses t / v.length.
        v.length = std::max(s->clip.length, 0.02f);
        v.playCount = s->playCount();
        // "music_<place>" is that place's loop; other music (the menus') keeps the old tune.
        v.theme = s->clip.name.rfind("music_", 0) == 0 ? synth::musicTheme(s->clip.name) : -1;
        wanted.push_back(v);
    }
    // Each driven car sings its engine note, quieter with distance from the camera.
    Vec3 ear{};
    // Starts below any sensible depth so that the first enabled camera is taken; on equal depths
    // the earlier one stays. With no enabled camera the ear keeps its default position.
    int bestDepth = -1 << 30;
    for (Camera* c : engine.findComponents<Camera>())
        if (c->enabled() && c->depth > bestDepth) {
            bestDepth = c->depth;
            ear = c->gameObject().position();
        }
    std::vector<Voice> thumps;
    for (VehicleController* car : engine.findComponents<VehicleController>()) {
        if (!car->enabled() || worldStopped) continue;
        Voice v;
        v.key = car;
        v.kind = SoundKind::Engine;
        float d = distance(ear, car->gameObject().position());
        // Falls off smoothly with distance: 1 at the car, 0.5 at 12 units and 0.25 at 36.
        const float closeness = 1.0f / (1.0f + d / 12.0f);
        v.volume = 0.4f * closeness;
        v.loop = true;
        v.speedKmh = car->speed();
        v.load = std::max(car->throttleInput, car->boostInput);
        v.topKmh = car->tuning.topSpeedKmh;
        wanted.push_back(v);
        carSounds(*car, closeness, dt, thumps);
    }
    // Cars gone from the scene leave their tracks behind.
    std::erase_if(tracks_, [&](const auto& p) {
        return std::none_of(wanted.begin(), wanted.end(), [&](const Voice& v) { return v.key == p.first; });
    });
    // What the tyres and the air do, and the landings, come as voices of their own.
    wanted.insert(wanted.end(), thumps.begin(), thumps.end());
    float master = 1.0f;
    if (auto* l = engine.service<AudioListener>()) master = std::clamp(l->masterVolume, 0.0f, 1.0f);

    // Taken only after the scene has been read, so the audio thread waits for the short merge and
    // not for the component searches.
    std::lock_guard lock(m_);
    master_ = master;
    // Every voice with a source is presumed stopped until the loop below finds its key again;
    // those left over fade out in sample() and are erased by render(). Detached voices have no
    // source to vouch for them, so their flags are left alone.
    for (Voice& v : voices_)
        if (!v.detached) v.alive = v.wanted = false;
    for (const Voice& w : wanted) {
        if (w.detached) { // a landing: plays once, by itself
            voices_.push_back(w);
            // The seed depends on the voice count, so two landings added in the same frame do not
            // hiss in step.
            voices_.back().rng = 0x2545F491u ^ static_cast<std::uint32_t>(voices_.size() * 2654435761u);
            voices_.back().synth.rng = voices_.back().rng | 1u;
            continue;
        }
        auto it =
            std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.key == w.key; });
        // A changed play count means the source was started again, so the old voice is replaced
        // and time, phase and gain begin from zero. The erase invalidates `it`, which is why this
        // branch never touches it afterwards.
        if (it == voices_.end() || it->playCount != w.playCount || it->kind != w.kind) {
            if (it != voices_.end()) voices_.erase(it);
            voices_.push_back(w);
            voices_.back().wanted = true;
            voices_.back().rng = 0x9E3779B9u ^ static_cast<std::uint32_t>(voices_.size() * 2654435761u);
            voices_.back().synth.rng = voices_.back().rng | 1u;
            continue;
        }
        // The same play goes on: only the controls are refreshed. Time, phases, filter and gain
        // belong to the audio side, and resetting them here would be heard as a click every frame.
        it->alive = it->wanted = true;
        it->volume = w.volume;
        it->pitch = w.pitch;
        it->loop = w.loop;
        it->speedKmh = w.speedKmh;
        it->load = w.load;
        it->topKmh = w.topKmh;
        it->amount = w.amount;
    }
}

// Works out one car's tyre, wind and landing voices from its motion, remembering the flight
// between frames in tracks_. Squeal and wind are sent every frame, even at zero strength, so that
// their voices live on and only change in amount. Without a body nothing is added.
void AudioMixer::carSounds(const VehicleController& car, float closeness, float dt, std::vector<Voice>& out) {
    auto it = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& p) { return p.first == &car; });
    if (it == tracks_.end()) {
        tracks_.emplace_back(&car, CarTrack{});
        it = std::prev(tracks_.end());
    }
    CarTrack& track = it->second;
    const RigidBody* body = car.body();
    if (!body) return;
    const Vec3 vel = body->velocity();
    const float speed = vel.length();
    // Addresses one and two bytes into the car serve as keys that differ from its engine note's;
    // they are compared, never dereferenced.
    const auto* key = reinterpret_cast<const char*>(&car);
    const bool down = car.wheelsOnGround() >= 2;
    // Tyres: a slide (speed across the car), a hard turn (the sideways pull of the turn) or a
    // locked rear wheel at speed.
    float squeal = 0;
    if (down) {
        const float across = std::fabs(dot(vel, car.gameObject().right()));
        // Yaw rate times speed is the sideways acceleration of a turn: 0.5 rad/s at 25 m/s pulls
        // 12.5, which gives (12.5 - 9) / 7 = 0.5 of full squeal.
        const float pull = std::fabs(body->angularVelocity().y) * speed; // m/s^2 sideways
        // The strongest cause sets the squeal; adding them would count a handbrake slide twice.
        squeal = std::max({std::clamp((across - 2.5f) / 5.0f, 0.0f, 1.0f),
                           std::clamp((pull - 9.0f) / 7.0f, 0.0f, 1.0f),
                           car.handbrakeInput * std::clamp((speed - 4.0f) / 10.0f, 0.0f, 1.0f)});
    }
    // The landing after a flight of a quarter second or more: a thump as hard as the drop.
    if (!down) {
        track.air += dt;
        // The peak is kept because the thump is made on a later frame, when the car is already
        // down and vel.y no longer tells how hard it fell.
        track.fallVy = std::max(track.fallVy, -vel.y);
    } else {
        if (track.air > 0.25f && track.fallVy > 2.0f) {
            Voice t;
            t.key = nullptr;
            t.kind = SoundKind::Thump;
            // A fall at 8 m/s gives 0.5; heard at closeness 0.5 that is scaled by 0.8, to 0.4. The
            // 1.6 keeps landings at full strength up to about 7 units away.
            t.volume = std::clamp(track.fallVy / 16.0f, 0.12f, 1.0f) * std::min(1.0f, closeness * 1.6f);
            t.length = 0.6f;
            t.detached = true;
            t.gain = t.volume; // all attack
            out.push_back(t);
        }
        // Cleared on every grounded frame, so small hops do not add up to a flight.
        track.air = 0;
        track.fallVy = 0;
    }
    Voice sq;
    sq.key = key + 1;
    sq.kind = SoundKind::Squeal;
    sq.loop = true;
    sq.amount = squeal;
    sq.volume = 0.3f * closeness * (squeal > 0 ? 1.0f : 0.0f);
    out.push_back(sq);
    // Wind: a breath at speed on the road, rising in the air the longer the flight.
    Voice w;
    w.key = key + 2;
    w.kind = SoundKind::Wind;
    w.loop = true;
    const float fast = std::clamp(speed / 50.0f, 0.0f, 1.0f);
    // At 25 m/s `fast` is 0.5: on the road the wind is 0.125, and after one second in the air 0.5
    // * 0.95 = 0.475. The flight's share is full after 1.1 seconds.
    w.amount = fast * (down ? 0.25f : std::min(1.0f, 0.45f + track.air * 0.5f));
    w.volume = 0.5f * closeness;
    out.push_back(w);
}

// Adds the voice straight to voices_, under the lock because the audio thread may be walking the
// list. Being detached, it is passed over by sync() and goes once its length has run out.
void AudioMixer::playOneShot(SoundKind kind, float volume, float length) {
    std::lock_guard lock(m_);
    Voice v;
    v.key = nullptr;
    v.kind = kind;
    v.volume = std::clamp(volume, 0.0f, 1.0f);
    v.length = std::max(length, 0.02f);
    v.detached = true;
    v.gain = v.volume; // a click is all attack
    voices_.push_back(v);
}

// Makes the voice's next sample and moves its time, phases and gain on by one step. It takes no
// lock itself: render() already holds m_.
float AudioMixer::sample(Voice& v, float dt) {
    // A xorshift generator held in the voice, scaled from 32 bits to roughly -1..1.
    auto noise = [&v] {
        v.rng ^= v.rng << 13;
        v.rng ^= v.rng >> 17;
        v.rng ^= v.rng << 5;
        return static_cast<float>(v.rng) / 2147483648.0f - 1.0f;
    };
    const float t = static_cast<float>(v.t);
    float out = 0;
    switch (v.kind) {
    case SoundKind::Engine:
        out = synth::engine(v.synth, {v.speedKmh, v.load, v.topKmh}, dt * v.pitch);
        break;
    case SoundKind::Squeal:
        out = synth::squeal(v.synth, v.amount, t, dt);
        break;
    case SoundKind::Wind:
        out = synth::wind(v.synth, v.amount, t, dt);
        break;
    case SoundKind::Thump:
        out = synth::thump(v.synth, t, dt);
        break;
    case SoundKind::Cheer:
    case SoundKind::FinishCheer:
        out = 0.8f * synth::cheer(v.synth, t, v.length, v.kind == SoundKind::FinishCheer, dt);
        break;
    case SoundKind::Boost: {
        // A one-pole low-pass: each sample moves lp a quarter of the way to the noise. The smaller
        // the factor, the duller the sound, hence 0.04 for the explosion's rumble.
        v.lp += (noise() - v.lp) * 0.25f;
        // The pitch sways between 180 and 240 Hz. Adding to a stored phase, instead of computing
        // it from t, keeps the wave unbroken as the frequency changes.
        v.phase = wrap(v.phase + (210.0f + 30.0f * std::sin(t * 9)) * v.pitch * dt);
        out = 0.6f * v.lp + 0.3f * std::sin(kTwoPi * v.phase);
        break;
    }
    case SoundKind::BlowOff: {
        float env = std::exp(-t * 7.0f);
        // Glides from 2200 Hz down to 600 Hz over the clip's length, then holds.
        v.phase = wrap(v.phase + (2200.0f - 1600.0f * std::min(t / v.length, 1.0f)) * dt);
        v.lp += (noise() - v.lp) * 0.5f;
        out = env * (0.6f * v.lp + 0.35f * std::sin(kTwoPi * v.phase));
        break;
    }
    case SoundKind::Explosion: {
        float env = std::exp(-t * 2.2f);
        v.lp += (noise() - v.lp) * 0.04f;
        // The tone sinks from 70 Hz and reaches its 25 Hz floor after 1.125 seconds.
        v.phase = wrap(v.phase + std::max(25.0f, 70.0f - 40.0f * t) * dt);
        out = env * (2.2f * v.lp) + std::exp(-t * 5) * 0.7f * std::sin(kTwoPi * v.phase);
        break;
    }
    case SoundKind::Music: {
        if (v.theme >= 0) {
            out = synth::music(v.synth, v.theme, t, dt * v.pitch);
            break;
        }
        // Four bars of C, Am, F, G, arpeggiated in eighths at 120 bpm, with a bass.
        static const float roots[4] = {261.63f, 220.0f, 174.61f, 196.0f};
        static const float steps[4] = {1.0f, 1.25f, 1.5f, 2.0f};
        const float eighth = 0.25f;
        // At t = 2.3, n is 9: bar 1 (A minor), second step, 0.05 seconds into the note. The tune
        // repeats after 32 eighths, or 8 seconds.
        int n = static_cast<int>(t / eighth);
        int bar = (n / 8) % 4;
        float noteT = t - static_cast<float>(n) * eighth;
        bool minor = bar == 1;
        float step = steps[n % 4];
        // The table's 1.25 is a major third; the minor chord needs 1.2, so its second note is 220
        // * 1.2 = 264 Hz.
        if (minor && (n % 4) == 1) step = 1.2f;
        float f = roots[bar] * step * v.pitch;
        v.phase = wrap(v.phase + f * dt);
        v.phase2 = wrap(v.phase2 + roots[bar] * 0.25f * v.pitch * dt);
        // A triangle wave from the phase: 1 at 0, 0 at a quarter and -1 at a half.
        float tri = 4.0f * std::fabs(v.phase - 0.5f) - 1.0f;
        out = 0.28f * tri * std::exp(-noteT * 6.0f) + 0.22f * std::sin(kTwoPi * v.phase2);
        break;
    }
    case SoundKind::Click: {
        v.phase = wrap(v.phase + 1500.0f * v.pitch * dt);
        out = std::exp(-t * 70.0f) * std::sin(kTwoPi * v.phase);
        break;
    }
    case SoundKind::Chime: {
        v.phase = wrap(v.phase + 880.0f * v.pitch * dt);
        out = std::exp(-t * 4.0f) * std::sin(kTwoPi * v.phase) * 0.6f;
        break;
    }
    }
    // Held as a double because a float would stop growing at 512 seconds, where 1/48000 is less
    // than half its spacing.
    v.t += dt;
    // One-shots end with their clip (the music and loops run on).
    if (!v.loop && v.kind != SoundKind::Music && v.kind != SoundKind::Engine && v.t >= v.length) {
        v.alive = false;
        // A voice with a source stays wanted and so remains in the list; a detached one gives up
        // its place here.
        v.wanted = v.wanted && !v.detached;
    }
    float target = v.alive ? v.volume : 0.0f;
    // Closes 0.4% of the gap per sample, about 5 ms at 48 kHz, so that starts, stops and volume
    // changes do not click.
    v.gain += (target - v.gain) * 0.004f;
    return out * v.gain;
}

void AudioMixer::render(float* out, int frames) {
    std::fill(out, out + frames * 2, 0.0f);
    std::lock_guard lock(m_);
    const float dt = 1.0f / static_cast<float>(kSampleRate);
    for (Voice& v : voices_) {
        for (int i = 0; i < frames; ++i) {
            float s = sample(v, dt) * master_ * 0.5f;
            out[2 * i] += s;
            out[2 * i + 1] += s;
        }
    }
    // Faded-out voices go once the game no longer plays their source (a one-shot that ended
    // here first stays, silent, so it does not start again).
    std::erase_if(voices_, [](const Voice& v) { return !v.alive && !v.wanted && v.gain < 1e-4f; });
    // Bends loud sums smoothly into -1..1 instead of clipping them: 0.5 becomes 0.46 and 3 becomes
    // 0.995.
    for (int i = 0; i < frames * 2; ++i)
        out[i] = std::tanh(out[i]);
}

// Counts voices that are fading or finished but still held, not just audible ones.
int AudioMixer::voiceCount() const {
    std::lock_guard lock(m_);
    return static_cast<int>(voices_.size());
}

float AudioMixer::masterVolume() const {
    std::lock_guard lock(m_);
    return master_;
}

} // namespace ht
