/*
 * Builds the duration target from one position float and two duration-mode time sources.
 */
#include "DataModelDurationModTarget.h"

namespace tarvex
{
// The position is added first, so the base laws move it; the two ends default to 0 and 1 second
// within 0..5.
DataModelDurationModTarget::DataModelDurationModTarget (const juce::Identifier& tag)
    : DataModelModTargetBase (tag, TypeId::duration, "Duration"),
      position (addFloat ("durpos", 0.5f, 0.0f, 1.0f, 0.001f)),
      fromDuration (addValue (std::make_unique<DataModelTimeSource> ("durfrts", DataModelTimeSource::durationMode, 0.0f, 0.0f, 5.0f, 0.001f))),
      toDuration (addValue (std::make_unique<DataModelTimeSource> ("durtots", DataModelTimeSource::durationMode, 1.0f, 0.0f, 5.0f, 0.001f)))
{
}
} // namespace tarvex
