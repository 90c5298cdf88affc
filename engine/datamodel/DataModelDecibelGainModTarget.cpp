/*
 * Builds the decibel gain target: one float "gain" with the caller's default and range in
 * decibels, stepping by 0.01.
 */
#include "DataModelDecibelGainModTarget.h"

namespace tarvex
{
DataModelDecibelGainModTarget::DataModelDecibelGainModTarget (const juce::Identifier& tag, float defaultDecibels,
                                                              float minDecibels, float maxDecibels)
    : DataModelModTargetBase (tag, TypeId::decibelGain, "Gain"),
      gain (addFloat ("gain", defaultDecibels, minDecibels, maxDecibels, 0.01f))
{
}
} // namespace tarvex
