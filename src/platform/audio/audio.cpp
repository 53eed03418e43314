/*
 * Moves a playing source's position by pitch-scaled time, wrapping looping clips and stopping the
 * others at their end.
 */
#include "platform/audio/audio.h"

namespace ht {

void AudioSource::advance(float dt) {
    if (!playing_) return;
    position_ += dt * pitch;
    if (position_ >= clip.length) {
        if (loop && clip.length > 0)
            while (position_ >= clip.length)
                position_ -= clip.length;
        else
            playing_ = false;
    }
}

} // namespace ht
