#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/StereoDcBlocker.h"
#include "units/modtargets/SynthFrequencyModTarget.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <cstdint>

namespace tarvex
{
class DataModelDecimatorDevice;

// "Decimator": holds the input for engine rate / "freq" samples (a fractional period whose
// remainder carries over, so the hold rate is exact on average), quantises the held pair to
// "bits" bits (fractional bits allowed), removes the DC that quantising leaves and mixes with the
// dry input by the smoothed "on" x "drywet". Everything is read per sample.
class SynthDecimatorDevice final : public SynthDeviceBase
{
public:
    explicit SynthDecimatorDevice (DataModelDecimatorDevice& device);

    void resetState() override;
    void process() override;

    // Symmetric: round(h 2^(bits - 1)) / 2^(bits - 1), ties to even. Asymmetric: the centre of the
    // step of 2^bits equal steps across -1..1 that h falls into.
    static float quantise (float h, float bits, bool symmetric) noexcept;

    SynthGenericModTarget bits;
    SynthFrequencyModTarget holdRate;
    SynthGenericModTarget dryWet;

private:
    ParameterSmoother holdRateSmoother; // Hz
    ParameterSmoother bitsSmoother;
    ParameterSmoother wetSmoother;      // "on" x "drywet"

    float countdown = 0.0f; // samples until the next sample is taken
    float heldLeft = 0.0f, heldRight = 0.0f;
    StereoDcBlocker dcBlocker;

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& crushMode;
};
} // namespace tarvex
