/*
 * Each process call turns the committed decibel gain plus the summed modulation into a clamped dB
 * value and a linear factor. The factor is recomputed only when either of them differs from the
 * last computation. Publish shows the dB value.
 */
#include "SynthDecibelGainModTarget.h"

#include "datamodel/DataModelDecibelGainModTarget.h"
#include "datamodel/ModulationLaws.h"
#include "units/dsp/FastPowLog.h"

namespace tarvex
{
namespace
{
    constexpr float silenceDecibels = -100.0f;
}

SynthDecibelGainModTarget::SynthDecibelGainModTarget (SynthUnitBase& owner, DataModelDecibelGainModTarget& target)
    : SynthModTargetBase (&owner, target.getIndex()),
      min (target.gain.getMinValue()),
      max (target.gain.getMaxValue()),
      documentTarget (target)
{
    installDirectTargetProcessCommand (*this);
}

void SynthDecibelGainModTarget::process()
{
    // A sum of 1 moves by the whole span. With a -100..0 range, a committed -20 and a sum of 0.5
    // give 30, which is clamped to 0.
    const float decibels = documentTarget.gain.committedValue.get() + modulationSum * (max - min);
    value = ModulationLaws::clampLowOnNaN (decibels, min, max);

    // An unmodulated or resting value keeps its gain.
    if (value != gainDecibels || gain != computedGain)
    {
        // 10^(dB/20): -6 dB gives about 0.5, and 0 dB gives 1.
        gain = computedGain = value > silenceDecibels ? fastPowLog::powerOfTen (value * 0.05f) : 0.0f;
        gainDecibels = value;
    }

    modulationSum = 0.0f;
}

void SynthDecibelGainModTarget::publish()
{
    documentTarget.displayValue = value;
}
} // namespace tarvex
