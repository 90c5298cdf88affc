#pragma once

#include "datamodel/DataModelContainableBase.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelTimeSource.h"

#include <memory>

namespace tarvex
{
// One tap of a "Multitap Dly": its time (free or tempo-synced), level, feedback and pan. Its values
// commit in the value pass and the running unit reads them at its next block update.
class DataModelMultitapDelayTap final : public DataModelContainableBase
{
public:
    static constexpr const char* nodeType = "mtdelaytap";

    // A stored tap element gives its tag; the empty tree a fresh one.
    explicit DataModelMultitapDelayTap (const juce::ValueTree& source);
    ~DataModelMultitapDelayTap() override;

    // Takes the four values from a stored tap; an element of another kind changes nothing.
    void restoreFromTree (const juce::ValueTree& source) override;

    DataModelTimeSource& getTime() const noexcept { return *time; }
    DataModelFloat& getPan() const noexcept { return *pan; }
    DataModelFloat& getFeedback() const noexcept { return *feedback; }
    DataModelFloat& getGain() const noexcept { return *gain; }

private:
    std::unique_ptr<DataModelTimeSource> time; // "taptime", 0.001..5 s
    std::unique_ptr<DataModelFloat> pan;       // "tappan", -1 left .. 1 right
    std::unique_ptr<DataModelFloat> feedback;  // "tapfb", 0..0.9
    std::unique_ptr<DataModelFloat> gain;      // "tapgain", 0..1
};
} // namespace tarvex
