/*
 * Adds modulation to the committed switch position, clamps to 0..1, and derives an on/off value.
 */
#include "SynthSwitchModTarget.h"

#include "datamodel/DataModelSwitchModTarget.h"
#include "datamodel/ModulationLaws.h"

namespace tarvex
{
SynthSwitchModTarget::SynthSwitchModTarget (SynthUnitBase& owner, DataModelSwitchModTarget& target)
    : SynthModTargetBase (&owner, target.getIndex()),
      documentTarget (target)
{
    installDirectTargetProcessCommand (*this);
}

void SynthSwitchModTarget::process()
{
    const float total = documentTarget.switchValue.committedValue.get() + modulationSum;
    position = ModulationLaws::clampLowOnNaN (total, 0.0f, 1.0f);
    modulationSum = 0.0f;
    // Example: a committed 0.3 plus a sum of 0.25 gives 0.55, so on.
    value = position >= 0.5f;
}

void SynthSwitchModTarget::publish()
{
    documentTarget.displayValue = position;
}
} // namespace tarvex
