#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/PitchDetector.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <array>
#include <vector>

namespace tarvex
{
class DataModelVocalPitchDevice;

// "Voice Shift": the input's period P is detected every windowSize / 8 samples; Hann grains of
// 2P / u samples (u = 2^fmt) are cut from the input history and started every L = P 2^(-st / 12)
// samples, each replayed at speed u. Successive grains read one input period further on, so the
// output repeats at period L with the formants moved by u. "qtize" snaps L to the nearest
// equal-tempered note.
class SynthVocalPitchDevice final : public SynthDeviceBase
{
public:
    struct Grain
    {
        int position = 0;
        float age = 0.0f, length = 0.0f, offset = 0.0f, increment = 0.0f;
    };

    static constexpr int numGrains = 12;

    explicit SynthVocalPitchDevice (DataModelVocalPitchDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void process() override;

    int getWindowSize() const noexcept { return windowSize; }
    int getHop() const noexcept { return hop; }
    float getPeriod() const noexcept { return period; }
    float getOutputPeriod() const noexcept { return outputPeriod; }
    const Grain& getGrain (int index) const noexcept { return grains[(size_t) index]; }

    // The period of the equal-tempered note nearest to a period, at a rate.
    static float quantisedPeriod (float periodSamples, double rate) noexcept;

    SynthGenericModTarget pitch;
    SynthGenericModTarget formants;
    SynthGenericModTarget dryWet;

private:
    void startGrain (float smoothedPeriod, float semitones, float u) noexcept;

    PitchDetector detector;
    std::vector<float> monoRing, squaresRing, ringLeft, ringRight;
    int detectIndex = 0, writeIndex = 0;
    double sampleRate = 0.0;
    int hopCounter = 0, windowSize = 0, ringSize = 0, hop = 1;

    ParameterSmoother pitchSmoother, formantSmoother, wetSmoother;

    float period = 0.0f, outputPeriod = 0.0f;
    ParameterSmoother periodSmoother;
    float readOffset = 0.0f, countdown = -1.0f;
    std::array<Grain, numGrains> grains {};

    const CommittedValue<bool>& on;
    const CommittedValue<bool>& quantise;
};
} // namespace tarvex
