/*
 * Builds the exponential gain target: one float "expgain", 0..1, default 1, step 0.00001.
 */
#include "DataModelExpGainModTarget.h"

namespace tarvex
{
DataModelExpGainModTarget::DataModelExpGainModTarget (const juce::Identifier& tag)
    : DataModelModTargetBase (tag, TypeId::expGain, "Gain"),
      expGain (addFloat ("expgain", 1.0f, 0.0f, 1.0f, 0.00001f))
{
}
} // namespace tarvex
