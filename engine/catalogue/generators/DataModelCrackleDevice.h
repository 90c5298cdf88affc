#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelGenericModTarget.h"

#include <array>

namespace tarvex
{
// "Crackle": band-limited clicks at random times, gains and stereo positions. The time between
// clicks lies between "dlytmmin" and "dlytmmax" seconds; each of the three random draws is bent by
// a curve shape of its own type and amount. Its "on" waits for silence, as a device's does.
class DataModelCrackleDevice final : public DataModelDeviceBase
{
public:
    // The three random draws, each with its curve-shape type and amount.
    enum Distribution : int
    {
        interval = 0, // "dlydtpe", "dlydshp"
        gain,         // "gndtpe", "gndshp"
        pan,          // "pandtpe", "pandshp"
        numDistributions
    };

    DataModelCrackleDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // "Lin Exp", "Inv Exp", "Steep", "Smooth 1", "Smooth 2", "Smooth 3"; values outside read the
    // nearest end.
    static juce::String distributionToText (int type);

    DataModelFloat& getMinimumInterval() const noexcept { return *minimumInterval; }
    DataModelFloat& getMaximumInterval() const noexcept { return *maximumInterval; }
    DataModelInt& getShapeType (int distribution) const noexcept { return *shapeTypes[(size_t) distribution]; }
    DataModelGenericModTarget& getShapeAmount (int distribution) const noexcept { return *shapeAmounts[(size_t) distribution]; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelFloat> minimumInterval; // "dlytmmin", seconds
    std::unique_ptr<DataModelFloat> maximumInterval; // "dlytmmax", seconds
    std::array<std::unique_ptr<DataModelInt>, numDistributions> shapeTypes;
    std::array<std::unique_ptr<DataModelGenericModTarget>, numDistributions> shapeAmounts;
};
} // namespace tarvex
