#pragma once
#include "engine/core/System.h"

namespace engine {

// Keeps the sound device open while the application runs: opens it when made (a failure is
// logged once, and sound calls then go on as no-ops) and closes it when the application goes.
// Each frame it lets the sources end the sounds whose time is over (AudioSource::Reap).
class AudioSystem : public System {
public:
    AudioSystem();
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    void OnPoll() override;

    // The device is open.
    bool available() const;

private:
    bool owner_ = false; // this system opened it, so it closes it
};

} // namespace engine
