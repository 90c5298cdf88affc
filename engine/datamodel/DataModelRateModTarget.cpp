#include "DataModelRateModTarget.h"

namespace tarvex
{
DataModelRateModTarget::DataModelRateModTarget (const juce::Identifier& tag)
    : DataModelModTargetBase (tag, TypeId::rate, "Rate"),
      position (addFloat ("ratepos", 0.0f, 0.0f, 1.0f, 0.001f)),
      fromRate (addValue (std::make_unique<DataModelTimeSource> ("ratefrts", DataModelTimeSource::rateMode, 1.0f, 0.0f, 1000.0f, 0.001f))),
      toRate (addValue (std::make_unique<DataModelTimeSource> ("ratetots", DataModelTimeSource::rateMode, 10.0f, 0.0f, 1000.0f, 0.001f)))
{
}
} // namespace tarvex
