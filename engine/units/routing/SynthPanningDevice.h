#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <cstdint>

namespace tarvex
{
class DataModelPanningDevice;

// "Panning": narrows the stereo image by "stwidth", then pans by "stpan" under one of four laws:
// balance ("-0 dB"), sine/cosine ("-3 dB"), the square root of their mean ("-4.5 dB") and linear
// ("-6 dB"). With "cmpgn" the sine and linear laws are scaled back to unity gain at the centre.
// The law is chosen once per block by selecting its per-sample routine; the per-sample command
// calls process directly.
class SynthPanningDevice final : public SynthDeviceBase
{
public:
    explicit SynthPanningDevice (DataModelPanningDevice& device);

    // Per block: the routine from "on" and "pnlaw" (a law outside the list keeps the last one) and
    // the compensation from "cmpgn".
    void update() override;

    // Per sample: the selected routine, then input port 0 cleared.
    void process() override;

    // The left and right gains of a law at pan position p in -1..1, before compensation; they
    // multiply L + R + (L - R) width and L + R - (L - R) width.
    struct Gains
    {
        float left, right;
    };
    static Gains lawGains (int law, float pan) noexcept;

    // The compensation that "cmpgn" gives a law (unity at the centre), or 0.5 without it.
    static float compensationFor (int law, bool compensate) noexcept;

    SynthGenericModTarget pan, width;

private:
    using SampleFunction = void (*) (SynthPanningDevice&) noexcept;

    template <int law>
    static void panSample (SynthPanningDevice&) noexcept;
    static void copyInput (SynthPanningDevice&) noexcept;

    ParameterSmoother widthSmoother, panSmoother, compensationSmoother;
    float compensation = 1.0f;

    // The gains of the last pan position, so the trigonometry runs only while the pan moves.
    float gainsPan = 0.0f;
    Gains gains {};

    SampleFunction selected;

    const CommittedValue<bool>& on;
    const CommittedValue<bool>& compensate;
    const CommittedValue<std::int32_t>& panLaw;
};
} // namespace tarvex
