#pragma once
// Audio sources and the listener. The desktop door mixes what is playing; headless runs are
// silent but keep the same state, so tests can read it.
#include <string>

#include "platform/core/engine.h"

namespace ht {

// A clip is a named sound the mixer synthesises (engine note, boost, blow-off, explosion,
// music, click); we ship no audio files.
struct AudioClip {
    std::string name;
    float length = 1.0f; // seconds; looping sources repeat it
    bool operator==(const AudioClip&) const = default;
};

class AudioSource : public Component {
public:
    AudioClip clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnShow = false; // menu music starts by itself

    void play() {
        playing_ = true;
        ++playCount_;
        position_ = 0;
    }
    void stop() { playing_ = false; }
    [[nodiscard]] bool isPlaying() const { return playing_; }
    [[nodiscard]] int playCount() const { return playCount_; }
    // The mixer advances the play head and ends one-shot sounds.
    void advance(float dt);
    [[nodiscard]] float playPosition() const { return position_; }

protected:
    void onShown() override {
        if (playOnShow) play();
    }
    void onHidden() override { playing_ = false; }

private:
    bool playing_ = false;
    int playCount_ = 0;
    float position_ = 0;
};

// The listener's master volume, a service of the engine.
class AudioListener {
public:
    float masterVolume = 1.0f;
};

} // namespace ht
