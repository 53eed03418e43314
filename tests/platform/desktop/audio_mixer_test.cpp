// The mixer without a sound device: what the scene's audio sources play comes out of
// render(), scaled by their volume and the listener's master volume.
#include "platform/desktop/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/audio.h"

namespace ht {
namespace {

// Renders the next stretch of stereo sound and returns its root mean square level. Each call moves
// the mixer on, so the tests also call it and discard the result to get past a fade or a clip's
// end. The stretch must hold at least one frame, or the mean divides by zero.
float rms(AudioMixer& m, float seconds) {
    const int frames = static_cast<int>(seconds * AudioMixer::kSampleRate);
    // Two floats per frame, left and right.
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    m.render(out.data(), frames);
    double sum = 0;
    for (float v : out)
        sum += static_cast<double>(v) * v;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(out.size())));
}

TEST(AudioMixer, ClipNamesPickTheirSounds) {
    struct Case {
        const char* clip;
        const char* object;
        SoundKind kind;
    };
    // A clip name alone does not settle the kind: "click" is Music on BGM but Click on UiSound.
    const Case cases[] = {
        {"menu_music", "BGM", SoundKind::Music},
        {"click", "BGM", SoundKind::Music}, // the object decides
        {"boost", "Car", SoundKind::Boost},
        {"blowoff2", "Car", SoundKind::BlowOff},
        {"explosion", "GreenBurst0", SoundKind::Explosion},
        {"click", "UiSound", SoundKind::Click},
        {"engine_idle", "Car", SoundKind::Engine},
        {"garage_hum", "GarageAmbience", SoundKind::Chime},
        {"cheer", "CheckpointCheer", SoundKind::Cheer},
        {"cheer_finish", "FinishCheer", SoundKind::FinishCheer},
        {"tyre_squeal", "Car", SoundKind::Squeal},
        {"wind", "Car", SoundKind::Wind},
        {"landing_thump", "Car", SoundKind::Thump},
        {"music_canyon", "BGM", SoundKind::Music},
    };
    for (const Case& c : cases)
        EXPECT_EQ(soundKindFor(c.clip, c.object), c.kind) << c.clip << " on " << c.object;
}

TEST(AudioMixer, MusicFollowsItsVolumeAndTheMasterVolume) {
    Engine e;
    AudioListener listener;
    e.provide(&listener);
    auto& music = e.create("BGM").add<AudioSource>();
    music.clip = AudioClip{"menu_music", 32};
    music.loop = true;
    e.runFrames(1);
    // Without a device nothing else pulls samples, so the sound advances only through the render()
    // calls made here.
    AudioMixer m(false);
    EXPECT_FALSE(m.hasDevice());

    m.sync(e, 1.0f / 60);
    EXPECT_EQ(m.voiceCount(), 0) << "nothing plays before play()";
    EXPECT_FLOAT_EQ(rms(m, 0.1f), 0.0f);

    music.play();
    m.sync(e, 1.0f / 60);
    (void)rms(m, 1.0f); // the voice fades in
    // A long window evens out loud and quiet passages, since later measurements hear a different
    // part of the loop.
    const float full = rms(m, 2.0f);
    EXPECT_GT(full, 0.01f);

    listener.masterVolume = 0.5f;
    // The mixer picks up changed volumes at a sync, so one goes between each change and its
    // measurement.
    m.sync(e, 1.0f / 60);
    const float half = rms(m, 2.0f);
    EXPECT_NEAR(half / full, 0.5f, 0.15f) << "the master volume scales everything";

    listener.masterVolume = 1.0f;
    music.volume = 0.0f; // the music slider at zero
    m.sync(e, 1.0f / 60);
    (void)rms(m, 1.0f);
    EXPECT_LT(rms(m, 0.5f), full * 0.02f);

    // Stopped: the voice fades out and is dropped.
    music.volume = 1.0f;
    // The volume is back at full first, so the voice's end is owed to stop() and not to silence.
    music.stop();
    m.sync(e, 1.0f / 60);
    (void)rms(m, 1.0f);
    EXPECT_EQ(m.voiceCount(), 0);
}

TEST(AudioMixer, AOneShotEndsWithItsClipAndStartsAgainOnTheNextPlay) {
    Engine e;
    auto& click = e.create("UiSound").add<AudioSource>();
    click.clip = AudioClip{"click", 0.1f};
    e.runFrames(1);
    AudioMixer m(false);
    click.play();
    m.sync(e, 1.0f / 60);
    EXPECT_GT(rms(m, 0.05f), 0.001f);
    (void)rms(m, 0.3f);
    // By now 0.05 + 0.3 = 0.35 s have been rendered, well past the 0.1 s clip.
    EXPECT_LT(rms(m, 0.1f), 1e-4f) << "the click is over after its length";
    // The game's play head runs out too; a second play is a new sound.
    for (int i = 0; i < 30; ++i)
        m.sync(e, 1.0f / 60);
    EXPECT_FALSE(click.isPlaying());
    click.play();
    m.sync(e, 1.0f / 60);
    EXPECT_GT(rms(m, 0.05f), 0.001f);
}

TEST(AudioMixer, AStoppedGameClockHushesTheWorldButNotTheMusic) {
    Engine e;
    auto& music = e.create("BGM").add<AudioSource>();
    music.clip = AudioClip{"menu_music", 30.0f};
    music.loop = true;
    auto& boost = e.create("Car").add<AudioSource>();
    boost.clip = AudioClip{"boost", 2.0f};
    // Looped, so the boost cannot run out by itself and a falling voice count must come from the
    // stopped clock.
    boost.loop = true;
    e.runFrames(1);
    AudioMixer m(false);
    music.play();
    boost.play();
    m.sync(e, 1.0f / 60);
    EXPECT_EQ(m.voiceCount(), 2);

    e.setTimeScale(0.0f); // the pause
    m.sync(e, 1.0f / 60);
    (void)rms(m, 0.5f); // the boost fades out
    EXPECT_EQ(m.voiceCount(), 1) << "only the music goes on";
    EXPECT_GT(rms(m, 0.5f), 0.001f);

    e.setTimeScale(1.0f);
    // No second play() is needed: the source was still playing, and this sync gives it a voice
    // again.
    m.sync(e, 1.0f / 60);
    EXPECT_EQ(m.voiceCount(), 2) << "the boost comes back with the race";
}

TEST(AudioMixer, AOneShotOfItsOwnPlaysOnceThroughSceneChanges) {
    Engine e;
    AudioListener listener;
    e.provide(&listener);
    AudioMixer m(false);
    m.playOneShot(SoundKind::Click, 1.0f, 0.08f);
    m.sync(e, 1.0f / 60); // no source wants it, yet it plays out
    EXPECT_GT(rms(m, 0.04f), 0.001f);
    (void)rms(m, 0.2f);
    // The 0.24 s rendered exceed the 0.08 s length, and render() itself drops the voice, as no
    // sync comes in between.
    EXPECT_EQ(m.voiceCount(), 0) << "gone once played";
    listener.masterVolume = 0;
    // The master volume is synced before the one-shot starts, so the new voice must take the level
    // the mixer already holds.
    m.sync(e, 1.0f / 60);
    m.playOneShot(SoundKind::Click, 1.0f, 0.08f);
    EXPECT_FLOAT_EQ(rms(m, 0.04f), 0.0f) << "under the master volume";
}

} // namespace
} // namespace ht
