/*
 * Computes a frequency as a base in Hz times 2^(sum x range). The base and range come from the
 * committed frequency, or with key tracking from the dispatched note shifted by a semitone offset.
 * Update sets the base and range from the committed values, and updateKey refreshes the key
 * frequency when a voice note arrives. Process applies the modulation and clamps the result.
 * Publish shows either Hz or the modulated key-tracked offset.
 */
#include "SynthFrequencyModTarget.h"

#include "datamodel/DataModelFrequencyModTarget.h"
#include "datamodel/ModulationLaws.h"
#include "runtime/VoiceContext.h"

#include <cmath>

namespace tarvex
{
SynthFrequencyModTarget::SynthFrequencyModTarget (SynthUnitBase& owner, DataModelFrequencyModTarget& target)
    : SynthModTargetBase (&owner, target.getIndex()),
      min (target.frequency.getMinValue()),
      max (target.frequency.getMaxValue()),
      octaveRange (std::log2 (max / min)),
      keyFrequency (target.frequency.getDefaultValue()),
      documentTarget (target)
{
    installDirectTargetProcessCommand (*this);
}

bool SynthFrequencyModTarget::isKeyTracking() const noexcept
{
    return documentTarget.keyTrack.committedValue.get();
}

float SynthFrequencyModTarget::keyTrackedBase() const noexcept
{
    // An offset of 12 semitones doubles the key: 440 Hz becomes 880 Hz.
    return std::exp2 (documentTarget.keyTrackOffset.committedValue.get() / 12.0f) * keyFrequency;
}

void SynthFrequencyModTarget::update()
{
    if (isKeyTracking())
    {
        activeRange = keyTrackRange;
        base = keyTrackedBase();
    }
    else
    {
        activeRange = octaveRange;
        base = documentTarget.frequency.committedValue.get();
    }
}

void SynthFrequencyModTarget::process()
{
    const float octaves = modulationSum * activeRange;

    // A NaN never compares equal, so it gets its own exp2 every time, as before.
    if (! (octaves == factorOctaves))
    {
        factorOctaves = octaves;
        factor = std::exp2 (octaves);
    }

    value = ModulationLaws::clampLowOnNaN (base * factor, min, max);
    // Kept for publish, since the sum is cleared next.
    lastSum = modulationSum;
    modulationSum = 0.0f;
}

void SynthFrequencyModTarget::publish()
{
    documentTarget.displayValue = isKeyTracking()
                                    ? ModulationLaws::keyTrackValue (documentTarget.keyTrackOffset.committedValue.get(), lastSum)
                                    : value;
}

void SynthFrequencyModTarget::updateKey()
{
    // Only a voice's own targets see its notes; a target of a shared unit has no voice to follow.
    if (voiceContext == nullptr || voiceContext->currentNote == nullptr)
        return;

    keyFrequency = (float) voiceContext->currentNote->frequency;

    if (isKeyTracking())
        base = keyTrackedBase();
}
} // namespace tarvex
