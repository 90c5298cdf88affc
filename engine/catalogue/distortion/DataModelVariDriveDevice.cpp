/*
 * Registers VariDrive's five shaping targets from one table, then dry/wet, the DC filter switch
 * and the live on switch; the runtime unit from createSynthUnit reads them through this model.
 */
#include "DataModelVariDriveDevice.h"

#include "units/distortion/SynthVariDriveDevice.h"

namespace tarvex
{
DataModelVariDriveDevice::DataModelVariDriveDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelVariDriveDevice::createParameters()
{
    struct Row
    {
        const char* key;
        const char* name;
    };

    // "drive" is shown as "Balance": it balances the clipper against the previous sample.
    static constexpr std::array<Row, numShapingTargets> rows { {
        { "drive", "Balance" },
        { "param1", "Even A" },
        { "param2", "Even B" },
        { "param3", "Odd A" },
        { "param4", "Odd B" },
    } };

    // The table rows follow the Shaping enum, so shaping[evenA] is "param1"; every weight runs
    // 0..1 with default 0 and step 0.001.
    for (size_t i = 0; i < rows.size(); ++i)
        shaping[i] = addModTarget (std::make_unique<DataModelGenericModTarget> (rows[i].key, 0.0f, 0.0f, 1.0f, 0.001f), rows[i].name);

    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 1.0f, 0.0f, 1.0f, 0.001f), "Dry/Wet");
    // Unlike Distortion's DC switch, this one gets no silenced commit gate.
    dcFilter = addParameter (std::make_unique<DataModelBool> ("dcfilter", false));
    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelVariDriveDevice::createSynthUnit()
{
    return std::make_unique<SynthVariDriveDevice> (*this);
}
} // namespace tarvex
