/*
 * Builds the crackle generator's parameters, which are a minimum and maximum interval plus a shape
 * type and amount for each random draw. A table drives the draws.
 */
#include "DataModelCrackleDevice.h"

#include "datamodel/ChoiceText.h"
#include "units/generators/SynthCrackleDevice.h"

namespace tarvex
{
DataModelCrackleDevice::DataModelCrackleDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

juce::String DataModelCrackleDevice::distributionToText (int type)
{
    static constexpr std::array<const char*, 6> names { "Lin Exp", "Inv Exp", "Steep", "Smooth 1", "Smooth 2", "Smooth 3" };
    // The clamp keeps any index readable. For example, 7 reads "Smooth 3" and -1 reads "Lin Exp".
    return choiceText (names, juce::jlimit (0, (int) names.size() - 1, type));
}

void DataModelCrackleDevice::createParameters()
{
    // Both intervals share the range 0.001..1 s, defaulting to 1 ms and 100 ms. Nothing here
    // orders them against each other.
    minimumInterval = addParameter (std::make_unique<DataModelFloat> ("dlytmmin", 0.001f, 0.001f, 1.0f, 0.001f));
    maximumInterval = addParameter (std::make_unique<DataModelFloat> ("dlytmmax", 0.1f, 0.001f, 1.0f, 0.001f));

    struct Row
    {
        const char* typeKey;
        int defaultType;
        const char* amountKey;
        float defaultAmount;
        const char* name;
    };

    // Rows follow the Distribution enum (interval, gain, pan), so row i fills shapeTypes[i] and
    // shapeAmounts[i], which the getters index by that enum.
    static constexpr std::array<Row, numDistributions> rows { {
        { "dlydtpe", 0, "dlydshp", 0.5f, "Dly Distr." },
        { "gndtpe", 0, "gndshp", 0.5f, "Gain Distr." },
        { "pandtpe", 4, "pandshp", 0.0f, "Pan Distr." },
    } };

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        // The type range 0..5 matches the six distribution names. The pan row defaults to type 4,
        // "Smooth 2", with amount 0.
        shapeTypes[i] = addParameter (std::make_unique<DataModelInt> (row.typeKey, row.defaultType, 0, 5, 1, distributionToText));
        shapeAmounts[i] = addModTarget (std::make_unique<DataModelGenericModTarget> (row.amountKey, row.defaultAmount, 0.0f, 1.0f, 0.001f),
                                        row.name);
    }
}

std::unique_ptr<SynthUnitBase> DataModelCrackleDevice::createSynthUnit()
{
    return std::make_unique<SynthCrackleDevice> (*this);
}
} // namespace tarvex
