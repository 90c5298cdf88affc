/*
 * Drives the engine's voices from the note input. The committed voicing mode and the live state's
 * voice count are held by reference and read at each call, so a committed change takes effect at
 * the next note without rebuilding the allocator. Each note-on ends by refreshing the
 * displayed-voice flags through setDisplayedVoice, and a note-off does so when a held voice is
 * found.
 */
#include "EngineVoiceAllocator.h"

#include "RuntimeState.h"
#include "datamodel/DataModelSynthControl.h"

namespace tarvex
{
EngineVoiceAllocator::EngineVoiceAllocator (const DataModelSynthControl& control, RuntimeState& liveState)
    : voicingMode (control.getVoicingMode().committedValue),
      state (liveState)
{
    for (auto& record : liveState.voiceStates)
        voices.push_back (std::make_unique<EngineVoice> (record));

    setDisplayedVoice (0);
}

bool EngineVoiceAllocator::isPolyphonic() const noexcept
{
    return voicingMode == DataModelSynthControl::poly;
}

int EngineVoiceAllocator::getVoicesInUse() const noexcept
{
    // A count of 0 gives 1 voice; 20 with 16 voices built gives 16.
    return juce::jlimit (1, size(), state.voices);
}

void EngineVoiceAllocator::setDisplayedVoice (int index) noexcept
{
    displayedVoice = index;

    for (int i = 0; i < size(); ++i)
        voices[(size_t) i]->voiceContext.isDisplayedVoice = (i == displayedVoice);
}

void EngineVoiceAllocator::noteOn (int key, float velocity, bool trigger) noexcept
{
    if (! isPolyphonic())
    {
        auto& voice = *voices.front();

        if (! (voice.active && voice.key == key && ! trigger))
        {
            voice.start (key, velocity, trigger);
            displayedVoice = 0;
        }

        setDisplayedVoice (displayedVoice);
        return;
    }

    const int inUse = getVoicesInUse();
    int chosen = -1;

    for (int i = 0; i < inUse && chosen < 0; ++i)
        if (! voices[(size_t) i]->active)
            chosen = i;

    if (chosen < 0)
    {
        // Only a strictly older voice replaces the candidate, so the lowest index wins a tie.
        chosen = 0;

        for (int i = 1; i < inUse; ++i)
            if (voices[(size_t) i]->age > voices[(size_t) chosen]->age)
                chosen = i;

        // Stopping first makes the stolen voice idle, so start flags a fresh voice start and its
        // note ring starts empty. Ages 5, 9, 9 choose voice 1.
        voices[(size_t) chosen]->stop();
    }

    voices[(size_t) chosen]->start (key, velocity, trigger);
    setDisplayedVoice (chosen);
}

void EngineVoiceAllocator::noteOff (int key) noexcept
{
    if (! isPolyphonic())
    {
        if (auto& voice = *voices.front(); voice.active)
            voice.release();
    }
    else
    {
        // Only held voices are released, so a repeated note-off for a key leaves voices already
        // let go alone.
        for (auto& voice : voices)
            if (voice->active && voice->held && voice->key == key)
                voice->release();
    }

    // The youngest held voice that is no older than voice 1; ties go to the later voice.
    auto candidateAge = voices.front()->age;
    int candidate = -1;

    // Voices 0, 1 and 2 held at ages 100, 20 and 20 move the display to voice 2; with none held it
    // stays where it was.
    for (int i = 0; i < getVoicesInUse(); ++i)
    {
        const auto& voice = *voices[(size_t) i];

        if (voice.held && voice.age <= candidateAge)
        {
            candidate = i;
            candidateAge = voice.age;
        }
    }

    if (candidate >= 0)
        setDisplayedVoice (candidate);
}

void EngineVoiceAllocator::releaseAll() noexcept
{
    for (auto& voice : voices)
        if (voice->active)
            voice->release();
}

void EngineVoiceAllocator::stopAll() noexcept
{
    for (auto& voice : voices)
        voice->stop();
}
} // namespace tarvex
