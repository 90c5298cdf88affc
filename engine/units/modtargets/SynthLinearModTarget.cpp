/*
 * Process adds the summed modulation, scaled by a fixed range, to the committed document value. It
 * then clamps the result and clears the sum for the next sample, and publish shows the value. The
 * subclasses differ only in the document float they read and the range they pass.
 */
#include "SynthLinearModTarget.h"

#include "datamodel/DataModelExpGainModTarget.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelLinearGainModTarget.h"
#include "datamodel/ModulationLaws.h"

#include <cmath>

namespace tarvex
{
SynthLinearModTarget::SynthLinearModTarget (SynthUnitBase& owner, DataModelModTargetBase& target, const DataModelFloat& main,
                                            float fullRange)
    : SynthModTargetBase (&owner, target.getIndex()),
      min (main.getMinValue()),
      max (main.getMaxValue()),
      range (fullRange),
      documentTarget (target),
      mainValue (main)
{
    installDirectTargetProcessCommand (*this);
}

void SynthLinearModTarget::process()
{
    // Example: min 0, max 1, range 1 and a committed 0.3 with a sum of 0.5 give 0.8, while a sum
    // of 1 gives 1.3, clamped to 1.
    value = ModulationLaws::clampLowOnNaN (mainValue.committedValue.get() + modulationSum * range, min, max);
    modulationSum = 0.0f;
}

void SynthLinearModTarget::publish()
{
    documentTarget.displayValue = value;
}

//==============================================================================
SynthLinearGainModTarget::SynthLinearGainModTarget (SynthUnitBase& owner, DataModelLinearGainModTarget& target)
    : SynthLinearModTarget (owner, target, target.gain, target.gain.getMaxValue() - target.gain.getMinValue())
{
}

SynthExpGainModTarget::SynthExpGainModTarget (SynthUnitBase& owner, DataModelExpGainModTarget& target)
    : SynthLinearModTarget (owner, target, target.expGain, target.expGain.getMaxValue() - target.expGain.getMinValue())
{
}

// The absolute difference keeps the range positive even when the minimum exceeds the maximum.
SynthGenericModTarget::SynthGenericModTarget (SynthUnitBase& owner, DataModelGenericModTarget& target)
    : SynthLinearModTarget (owner, target, target.generic, std::abs (target.generic.getMaxValue() - target.generic.getMinValue()))
{
}
} // namespace tarvex
