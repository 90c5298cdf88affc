#pragma once

#include "DynamicsLevels.h"
#include "DynamicsMeterWriter.h"
#include "datamodel/CommittedValue.h"
#include "runtime/SanitisedInput.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/AnalyticPeakDetector.h"
#include "units/modtargets/SynthLinearModTarget.h"

namespace tarvex
{
// The base of the compressor and the gate: the dry/wet and threshold targets, the smoothed wet
// amount ("on" x "drywet", speed 0), threshold and ratio (speed 1), the attack and release
// coefficients, the analytic peak detector on the detector port (the second input when the type
// has two) and the meter writer. A sample begins with the smoothed controls and the detected peak
// and, once the type has its gain, ends by mixing the gained input into the dry one.
class SynthDynamicsDevice : public SynthDeviceBase
{
public:
    void resetState() override;

    SynthGenericModTarget dryWet;
    SynthGenericModTarget threshold;

protected:
    // Document: DataModelCompressorDevice or DataModelGateDevice.
    template <typename Document>
    explicit SynthDynamicsDevice (Document& device);

    // Per block: the time coefficients at the engine rate, the ratio and the meters' collecting.
    void updateControls();

    struct SampleControls
    {
        float wet;         // the smoothed "on" x "drywet"
        float thresholdDb; // the smoothed threshold
        float ratio;       // the smoothed ratio
        float input;       // the detector's input, sanitised
        float peak;        // the detector's peak level
    };

    SampleControls beginSample() noexcept
    {
        SampleControls s;
        s.wet = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);
        s.thresholdDb = thresholdSmoother.step();
        s.ratio = ratioSmoother.step();
        s.input = detectorInput (*detectorLeft, *detectorRight);
        s.peak = detector.process (s.input);
        return s;
    }

    // The output: the input mixed with input x gain by the wet amount; the meters record meterGain.
    void endSample (const SampleControls& s, float gain, float meterGain) noexcept
    {
        // The signal itself too, so that what arrives damaged leaves as silence.
        const float inLeft = sanitiseInputSample (inputLeft[0]);
        const float inRight = sanitiseInputSample (inputRight[0]);
        outputLeft[0] = inLeft + s.wet * (inLeft * gain - inLeft);
        outputRight[0] = inRight + s.wet * (inRight * gain - inRight);

        meterWriter.record (s.thresholdDb, meterGain, s.input, (inLeft + inRight) * gain * 0.5f);

        inputLeft[0] = inputRight[0] = 0.0f;
        inputLeft[1] = inputRight[1] = 0.0f;
    }

    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;

private:
    const float* const detectorLeft;
    const float* const detectorRight;

    float ratioValue = 1.0f;
    ParameterSmoother wetSmoother;
    ParameterSmoother thresholdSmoother;
    ParameterSmoother ratioSmoother;

    DynamicsMeterWriter meterWriter;
    AnalyticPeakDetector detector;

    const CommittedValue<bool>& on;
    const CommittedValue<float>& attack;
    const CommittedValue<float>& release;
    const CommittedValue<float>& ratio;
};
} // namespace tarvex
