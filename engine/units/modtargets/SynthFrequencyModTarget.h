#pragma once

#include "runtime/SynthModTargetBase.h"

namespace tarvex
{
class DataModelFrequencyModTarget;
class SynthUnitBase;

// A frequency in Hz, moved in octaves: a modulation sum of 1 spans the whole range (max / min).
// With key tracking on, the base follows the played key plus an offset in semitones, and a sum of 1
// moves it by eight octaves.
class SynthFrequencyModTarget : public SynthModTargetBase
{
public:
    static constexpr float keyTrackOctaves = 8.0f;

    SynthFrequencyModTarget (SynthUnitBase& owner, DataModelFrequencyModTarget& documentTarget);

    void update() override;    // base and active range from the committed values
    void process() final;
    void publish() override;   // the frequency, or with key tracking the modulated offset in semitones
    void updateKey() override; // the key frequency of the note being dispatched

    float value = 0.0f;       // Hz
    float base = 0.0f;        // Hz
    float activeRange = 1.0f; // octaves per unit of modulation
    float lastSum = 0.0f;
    const float min;
    const float max;
    const float octaveRange;
    const float keyTrackRange = keyTrackOctaves;
    float keyFrequency;       // Hz

private:
    bool isKeyTracking() const noexcept;

    // 2^octaves of the last modulation in octaves: a modulation that holds still (unmodulated
    // most of the time) reuses its factor rather than calling exp2 every sample.
    float factorOctaves = 0.0f;
    float factor = 1.0f;

    float keyTrackedBase() const noexcept;

    DataModelFrequencyModTarget& documentTarget;
};
} // namespace tarvex
