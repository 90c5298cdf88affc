#pragma once

#include "runtime/SynthModSourceBase.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace tarvex
{
class DataModelDelayModSource;

// "Delay": the input as it was "dlytme" ago, whole samples, up to 5 s, read from a line long enough
// for 5 s at the highest engine rate. Right after a reset the line counts as filled with that moment's input.
// Rather than write every slot then (a 7.7 MB burst on the audio thread), the unit keeps the fill
// value and how many samples have been written since, and answers older reads with the fill value.
class SynthDelayModSource final : public SynthModSourceBase
{
public:
    // A longer (tempo-synced) time is held here, as the delay devices hold theirs.
    static constexpr double maxDelaySeconds = 5.0;

    // 5 s at 384 kHz, plus 1024.
    static constexpr int lineLength = 1921024;

    explicit SynthDelayModSource (DataModelDelayModSource& source);

    void resetState() override;
    void update() override;
    void process() override;
    void updateTempo() override;

    // In samples: the delay time, at most maxDelaySeconds (and lineLength - 1).
    int getDelay() const noexcept { return delay; }

    SynthGenericModTarget input;

private:
    DataModelDelayModSource& source;

    juce::HeapBlock<float> line { (size_t) lineLength }; // not cleared: slots are read only once written
    std::int32_t writeIndex = 0;
    std::int32_t delay = 0;
    std::int32_t written = 0; // samples written since the reset, up to lineLength
    float fillValue = 0.0f;
    bool bipolar = false;
    bool primed = false; // false until the first sample after a reset takes the fill value
    double bpm = 120.0;
};
} // namespace tarvex
