/*
 * Builds the state every device shares: four layout integers that rebuild the graph on change, a
 * gated "on" switch, and port meters sized from the type record.
 */
#include "DataModelDeviceBase.h"

namespace tarvex
{
namespace
{
// A layout value: committed by the structure pass, and any change rebuilds the graph.
std::unique_ptr<DataModelInt> makeLayoutValue (const char* key, int defaultValue, int minValue, int maxValue)
{
    auto value = std::make_unique<DataModelInt> (key, defaultValue, minValue, maxValue, 1);
    value->setUpdateMode (UpdateMode::structural);
    value->addInvalidationChannel (InvalidationChannel::graph);
    return value;
}

std::unique_ptr<DataModelBool> makeOnSwitch()
{
    auto value = std::make_unique<DataModelBool> ("on", true);
    value->addCommitGate (CommitGate::silenced);
    return value;
}
} // namespace

DataModelDeviceBase::DataModelDeviceBase (int typeId, const juce::ValueTree& source)
    : DataModelUnitBase (nodeType, typeId, source),
      typeInfo (getDeviceTypeInfo (typeId))
{
    // Col 0..5 and row 0..9 index the 6 x 10 grid cells, while width and height may span the full
    // 6 columns and 10 rows.
    row = addParameter (makeLayoutValue ("row", 0, 0, 9));
    col = addParameter (makeLayoutValue ("col", 0, 0, 5));
    width = addParameter (makeLayoutValue ("width", 1, 1, 6));
    height = addParameter (makeLayoutValue ("height", 1, 1, 10));
    on = addParameter (makeOnSwitch());

    // The meters take the same port counts that the two connection getters below check against.
    portMeters.numInputs = typeInfo.numInputs;
    portMeters.numOutputs = typeInfo.numOutputs;
}

DataModelDeviceBase::~DataModelDeviceBase() = default;

void DataModelDeviceBase::restoreFromTree (const juce::ValueTree& source)
{
    restoreChildrenFrom (source, { "row", "col", "width", "height" });
}

int DataModelDeviceBase::getInputConnection (int port) const
{
    // With 2 inputs, ports 0 and 1 map to grid ports, while 2 or -1 give none.
    return port >= 0 && port < typeInfo.numInputs ? PortConnection::gridPort (port) : PortConnection::none;
}

int DataModelDeviceBase::getOutputConnection (int port) const
{
    return port >= 0 && port < typeInfo.numOutputs ? PortConnection::gridPort (port) : PortConnection::none;
}

void DataModelDeviceBase::makeOnSwitchLive()
{
    // Clears every gate index up to numGates, not only the silenced one, so no gate can hold the
    // switch back.
    for (int gate = 0; gate < CommitGate::numGates; ++gate)
        on->removeCommitGate (gate);
}
} // namespace tarvex
