/*
 * Builds the linear gain target: one float "gain" fixed to 0..1 with the caller's default.
 */
#include "DataModelLinearGainModTarget.h"

namespace tarvex
{
DataModelLinearGainModTarget::DataModelLinearGainModTarget (const juce::Identifier& tag, float defaultGain)
    : DataModelModTargetBase (tag, TypeId::linearGain, "Gain"),
      gain (addFloat ("gain", defaultGain, 0.0f, 1.0f, 0.00001f))
{
}
} // namespace tarvex
