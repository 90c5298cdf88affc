/*
 * Builds rate and duration targets through one constructor. Each gets a 0..1 position float and
 * two time-source children for the from and to ends, all taken from a Layout of keys, mode and
 * defaults.
 */
#include "DataModelTimeRangeModTarget.h"

namespace tarvex
{
namespace
{
// Step shared by both time sources, whose minimum is always 0.
constexpr float timeInterval = 0.001f;

std::unique_ptr<DataModelTimeSource> makeTimeSource (const char* key, int mode, float defaultValue, float maxValue)
{
    return std::make_unique<DataModelTimeSource> (key, mode, defaultValue, 0.0f, maxValue, timeInterval);
}
} // namespace

DataModelTimeRangeModTarget::DataModelTimeRangeModTarget (const juce::Identifier& tag, const Layout& layout)
    : DataModelModTargetBase (tag, layout.typeId, layout.displayName),
      position (addFloat (layout.positionKey, layout.defaultPosition, 0.0f, 1.0f, 0.001f)),
      from (addValue (makeTimeSource (layout.fromKey, layout.timeSourceMode, layout.defaultFrom, layout.maxTime))),
      to (addValue (makeTimeSource (layout.toKey, layout.timeSourceMode, layout.defaultTo, layout.maxTime)))
{
}

// Rate: position 0, from 1 Hz to 10 Hz, at most 1000.
DataModelRateModTarget::DataModelRateModTarget (const juce::Identifier& tag)
    : DataModelTimeRangeModTarget (tag, { TypeId::rate, "Rate", "ratepos", "ratefrts", "ratetots",
                                          DataModelTimeSource::rateMode, 0.0f, 1.0f, 10.0f, 1000.0f })
{
}

// Duration: position 0.5, from 0 s to 1 s, at most 5 s.
DataModelDurationModTarget::DataModelDurationModTarget (const juce::Identifier& tag)
    : DataModelTimeRangeModTarget (tag, { TypeId::duration, "Duration", "durpos", "durfrts", "durtots",
                                          DataModelTimeSource::durationMode, 0.5f, 0.0f, 1.0f, 5.0f })
{
}
} // namespace tarvex
