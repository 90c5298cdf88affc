#pragma once

#include "DataModelMultitapDelayTap.h"
#include "datamodel/DataModelContainer.h"

namespace tarvex
{
// "delaytaps": the taps of a "Multitap Dly". The unit reads the committed taps once per block on
// the audio thread, so the list commits in the value pass on that same thread (which hands
// removed taps to the retire list) rather than in the builder's structure pass.
class DataModelMultitapDelayTapContainer final : public DataModelContainer<DataModelMultitapDelayTap>
{
public:
    static constexpr int maxTaps = 8;

    DataModelMultitapDelayTapContainer();

    // Replaces the taps by those of a stored tap container, from at most its first 8 children
    // (other kinds among them are skipped but counted); restored taps get new tags. A stored
    // element of another kind or contained kind changes nothing.
    void restoreFromTree (const juce::ValueTree& source) override;

    // A tap for every element, never null.
    DataModelContainableBase::Ptr createElement (const juce::ValueTree& source) override;
};
} // namespace tarvex
