/*
 * Interpolates between two time-source ends read through a member-function pointer, so rate and
 * duration targets share one body. Update resolves both ends at the stored tempo, and updateTempo
 * first takes the transport's bpm. Process moves the position by modulation and interpolates.
 */
#include "SynthTimeRangeModTarget.h"

#include "datamodel/DataModelTimeRangeModTarget.h"
#include "datamodel/ModulationLaws.h"
#include "runtime/EngineContext.h"

namespace tarvex
{
SynthTimeRangeModTarget::SynthTimeRangeModTarget (SynthUnitBase& owner, DataModelTimeRangeModTarget& target, EndReader reader)
    : SynthModTargetBase (&owner, target.getIndex()),
      documentTarget (target),
      readEnd (reader)
{
    installDirectTargetProcessCommand (*this);
}

void SynthTimeRangeModTarget::update()
{
    // The pointer is getRateHz or getDurationSeconds, chosen by the subclass constructor.
    first = (float) (documentTarget.from.*readEnd) (bpm);
    second = (float) (documentTarget.to.*readEnd) (bpm);
}

void SynthTimeRangeModTarget::process()
{
    position = ModulationLaws::clampLowOnNaN (documentTarget.position.committedValue.get() + modulationSum, 0.0f, 1.0f);
    // Example: first 2, second 8 and position 0.25 give 2 + 6 x 0.25 = 3.5.
    value = first + (second - first) * position;
    modulationSum = 0.0f;
}

void SynthTimeRangeModTarget::publish()
{
    documentTarget.displayValue = position;
}

void SynthTimeRangeModTarget::updateTempo()
{
    // Without a transport the stored bpm is kept, and the ends are still recomputed.
    if (context != nullptr && context->transport != nullptr)
        bpm = context->transport->bpm;

    update();
}

//==============================================================================
SynthRateModTarget::SynthRateModTarget (SynthUnitBase& owner, DataModelRateModTarget& target)
    : SynthTimeRangeModTarget (owner, target, &DataModelTimeSource::getRateHz)
{
}

SynthDurationModTarget::SynthDurationModTarget (SynthUnitBase& owner, DataModelDurationModTarget& target)
    : SynthTimeRangeModTarget (owner, target, &DataModelTimeSource::getDurationSeconds)
{
}
} // namespace tarvex
