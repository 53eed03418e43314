#pragma once
// A small software mixer on an SDL2 audio device. Every frame the game thread hands it what
// the scene's AudioSources are playing (clip, volume, pitch, loop) and the listener's master
// volume; the audio thread synthesises each clip (we ship no sound files; see race_synth.h):
// each driven car's engine through its gears under the gas, its tyres on slides and hard
// turns, the wind in the air and a thump on landing that grows with the drop, the boost loop,
// blow-offs, the explosion, the crowd's cheer, the music on "BGM" (a loop for each place a
// level is set in, "music_<place>"), button clicks, all under the listener's master volume. With no device
// (or SDL_AUDIODRIVER=dummy) it is silent but keeps the same state, and render() can be called directly.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/desktop/race_synth.h"

namespace ht {

class VehicleController;

enum class SoundKind : std::uint8_t {
    Engine,
    Boost,
    BlowOff,
    Explosion,
    Music,
    Click,
    Chime,
    Squeal,
    Wind,
    Thump,
    Cheer,
    FinishCheer
};

// Which synthesised sound a clip on an object stands for (the object named "BGM" is music).
[[nodiscard]] SoundKind soundKindFor(std::string_view clipName, std::string_view objectName);

class AudioMixer {
public:
    static constexpr int kSampleRate = 48000;

    // Opens the default device unless `openDevice` is false; failure leaves it silent.
    explicit AudioMixer(bool openDevice = true);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    [[nodiscard]] bool hasDevice() const { return device_ != 0; }
    [[nodiscard]] const std::string& deviceNote() const { return note_; }

    // Game thread, once per frame: advances the sources' play heads by `dt` real seconds and
    // hands the playing ones to the audio thread.
    void sync(Engine& engine, float dt);
    // A sound of its own, not a scene's source (a button click on a screen without a button
    // sound); it plays once, under the master volume.
    void playOneShot(SoundKind kind, float volume, float length);
    // Interleaved stereo floats; called by the device, or by tests without one.
    void render(float* out, int frames);

    [[nodiscard]] int voiceCount() const;
    [[nodiscard]] float masterVolume() const;

private:
    struct Voice {
        const void* key = nullptr; // the AudioSource (or the car, for engine notes)
        SoundKind kind = SoundKind::Chime;
        float volume = 0, pitch = 1, length = 1;
        bool loop = false;
        int playCount = 0;
        float speedKmh = 0; // engine notes
        float load = 0;     // the engine's gas, 0..1
        float topKmh = 180;
        float amount = 0; // how hard the tyres squeal, the wind blows
        int theme = 0;    // the music's tune
        // Audio-thread state:
        double t = 0;
        float phase = 0, phase2 = 0, gain = 0, lp = 0, noise = 0;
        std::uint32_t rng = 22222;
        synth::State synth;
        bool alive = true;
        bool wanted = true;
        bool detached = false; // no source behind it: ends with its length
    };
    float sample(Voice& v, float dt);
    // Each car's tyres, wind and landing, from how it moves (game thread).
    struct CarTrack {
        float air = 0;    // seconds off the ground
        float fallVy = 0; // fastest downward speed in this flight, m/s
    };
    std::vector<std::pair<const void*, CarTrack>> tracks_;
    void carSounds(const VehicleController& car, float closeness, float dt, std::vector<Voice>& out);
    static void callback(void* self, std::uint8_t* stream, int len);

    mutable std::mutex m_;
    std::vector<Voice> voices_;
    float master_ = 1.0f;
    std::uint32_t device_ = 0;
    std::string note_;
    bool audioInit_ = false;
};

} // namespace ht
