#pragma once

#include "runtime/SynthModSourceBase.h"
#include "units/dsp/UserCurve.h"
#include "units/modtargets/SynthLinearModTarget.h"
#include "units/modtargets/SynthTimeRangeModTarget.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace tarvex
{
class DataModelLfoModSource;

// "LFO": a phase running at the modulated rate (or the first end of the rate, tempo-synced, while
// "transsync" is on) read through one of seven shapes at phase + "lfophase". With "transsync" and
// the transport playing, the phase is locked to the song position at every tempo event. The two
// random shapes draw from a generator seeded by the unit index, so every unit and voice repeats its
// own sequence after an initialise.
class SynthLfoModSource final : public SynthModSourceBase
{
public:
    static constexpr int seedOffset = 31337;

    explicit SynthLfoModSource (DataModelLfoModSource& source);

    void initialise() override;
    void resetState() override;
    void update() override;
    void process() override;
    void publish() override;
    void noteOn() override;
    void updateTempo() override;

    double getPhase() const noexcept { return phase; }
    float getRandomValue() const noexcept { return random0; }
    float getNextRandomValue() const noexcept { return random1; }

    SynthRateModTarget rate;
    SynthGenericModTarget depth;

private:
    float shapeValue (double c, double increment) noexcept;

    DataModelLfoModSource& source;

    std::int32_t shape = 0;
    bool bipolar = true;
    bool transportSync = false;
    float phaseOffset = 0.0f;
    UserCurveView curve;

    double phase = 0.0;     // cycles, 0..1
    double readPhase = 0.0; // phase + offset of the last sample, 0..1
    double bpm = 120.0;
    double ppqPosition = 0.0;
    bool isPlaying = false;
    double syncedFrequency = 0.0; // Hz

    juce::Random random;
    float random0 = 0.0f, random1 = 0.0f;
};
} // namespace tarvex
