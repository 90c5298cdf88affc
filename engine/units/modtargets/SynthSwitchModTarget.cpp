#include "SynthSwitchModTarget.h"

#include "datamodel/DataModelSwitchModTarget.h"

#include <algorithm>

namespace tarvex
{
SynthSwitchModTarget::SynthSwitchModTarget (SynthUnitBase& owner, DataModelSwitchModTarget& target)
    : SynthModTargetBase (&owner, target.getIndex()),
      documentTarget (target)
{
}

void SynthSwitchModTarget::process()
{
    const float total = documentTarget.switchValue.committedValue.get() + modulationSum;
    position = total >= 0.0f ? std::min (total, 1.0f) : 0.0f;
    modulationSum = 0.0f;
    value = position >= 0.5f;
}

void SynthSwitchModTarget::publish()
{
    documentTarget.displayValue = position;
}
} // namespace tarvex
