/*
 * Ties the sound device to this object's lifetime, but leaves a device that was already open alone
 * at destruction.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"

namespace engine {

AudioSystem::AudioSystem() : owner_(!Audio::IsOpen() && Audio::Open()) {}

AudioSystem::~AudioSystem() {
    if (owner_) Audio::Close();
}

bool AudioSystem::available() const {
    return Audio::IsOpen();
}

void AudioSystem::OnPoll() {
    AudioSource::ReapAll();
}

} // namespace engine
