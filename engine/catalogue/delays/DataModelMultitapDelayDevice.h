#pragma once

#include "DataModelMultitapDelayTapContainer.h"
#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Multitap Dly": one stereo delay of up to 5 s read by up to eight taps, each with its own time,
// gain, feedback and pan, in one of three stereo modes, with damping and dry/wet. Its "on" acts
// live; its unit takes the tempo for synced tap times.
class DataModelMultitapDelayDevice final : public DataModelDeviceBase
{
public:
    enum FeedbackMode : int
    {
        normal = 0, // each channel read at the tap's delay, straight feedback
        wide = 1,   // the pan moves the read positions, crossed feedback
        spread = 2  // as wide, each read the mono sum
    };

    DataModelMultitapDelayDevice (int typeId, const juce::ValueTree& source);

    bool receivesTempo() const override { return true; }
    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // Appends a tap of that time and pan (gain 0.5, no feedback) unless there are 8 already.
    void addTap (float timeSeconds, float pan);

    DataModelMultitapDelayTapContainer& getTaps() const noexcept { return *taps; }
    DataModelInt& getFeedbackMode() const noexcept { return *feedbackMode; }
    DataModelGenericModTarget& getDamping() const noexcept { return *damping; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelMultitapDelayTapContainer> taps; // "delaytaps"
    std::unique_ptr<DataModelInt> feedbackMode;               // "fbmode"
    std::unique_ptr<DataModelGenericModTarget> damping;       // "damp"
    std::unique_ptr<DataModelGenericModTarget> dryWet;        // "drywet"
};
} // namespace tarvex
