#pragma once

#include "engine/datamodel/DocumentFixtures.h"

#include "catalogue/DataModelDeviceBase.h"
#include "catalogue/DataModelModSourceBase.h"
#include "catalogue/DeviceFactory.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelLinearGainModTarget.h"
#include "runtime/SynthDeviceBase.h"
#include "runtime/SynthUnitBase.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <stdexcept>
#include <vector>

namespace tarvex::test
{
// A runtime unit that logs its own destruction by serial number.
struct LoggingSynthUnit : SynthUnitBase
{
    LoggingSynthUnit (std::vector<int>& destroyedLog, int serialNumber) : log (destroyedLog), serial (serialNumber) {}
    ~LoggingSynthUnit() override { log.push_back (serial); }

    std::vector<int>& log;
    const int serial;
};

// Counts and numbers the runtime units a fixture unit creates.
struct RuntimeUnitLog
{
    std::unique_ptr<SynthUnitBase> make() { return std::make_unique<LoggingSynthUnit> (destroyed, created++); }

    int created = 0;
    std::vector<int> destroyed;
};

// A device type with a float, a generic target and a linear gain target, and an optional latency.
// Built the way the factory builds a type: constructor, then createParameters.
struct FixtureDevice : DataModelDeviceBase
{
    FixtureDevice (int typeId, const juce::ValueTree& source, bool liveOnSwitch = false)
        : DataModelDeviceBase (typeId, source), live (liveOnSwitch)
    {
        createParameters();
    }

    // The log dies with this class, before the base releases the runtime units.
    ~FixtureDevice() override { resizeRuntimeInstances (0); }

    void createParameters() override
    {
        amount = addParameter (std::make_unique<DataModelFloat> ("amount", 0.5f, 0.0f, 1.0f, 0.01f));
        mix = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 1.0f, 0.0f, 1.0f, 0.001f), "Dry/Wet");
        gain = addModTarget (std::make_unique<DataModelLinearGainModTarget> ("gain", 1.0f));

        if (live)
            makeOnSwitchLive();
    }

    double getLatencyMs() const override { return latencyMs; }
    std::unique_ptr<SynthUnitBase> createSynthUnit() override { return runtimeUnits.make(); }

    const bool live;
    double latencyMs = 0.0;
    RuntimeUnitLog runtimeUnits;
    std::unique_ptr<DataModelFloat> amount;
    std::unique_ptr<DataModelGenericModTarget> mix;
    std::unique_ptr<DataModelLinearGainModTarget> gain;
};

// A modulation-source type with one input target; shared across voices when its type id says so.
struct FixtureModSource : DataModelModSourceBase
{
    FixtureModSource (int typeId, const juce::ValueTree& source) : DataModelModSourceBase (typeId, source)
    {
        createParameters();
    }

    ~FixtureModSource() override { resizeRuntimeInstances (0); }

    void createParameters() override { input = addModTarget (makeInputModTarget (0.0f), "Input"); }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override { return runtimeUnits.make(); }

    RuntimeUnitLog runtimeUnits;
    std::unique_ptr<DataModelGenericModTarget> input;
};
//==============================================================================
using Ports = std::array<int, 8>;

// A device of the factory below a root whose silenced gate the test opens and closes.
struct DeviceDocument
{
    explicit DeviceDocument (int typeId) : device (createDevice (typeId, emptyTree()))
    {
        root.addChild (device.get());
        root.createValueTree();
        root.attachToTree (top, -1);
        root.commitChanges (true);
    }

    // A value pass while the engine plays: gated values wait.
    void commitWhilePlaying()
    {
        root.gateOpen[CommitGate::silenced] = false;
        root.gateOpen[CommitGate::auditionInactive] = false;
        root.commitChanges (false);
    }

    juce::ValueTree top { "Tarvex" };
    TestRoot root;
    DataModelDeviceBase::Ptr device;
};

// A device of the factory, held by the caller's pointer, as its own class.
template <typename Device>
Device& deviceOf (int typeId, DataModelDeviceBase::Ptr& holder)
{
    holder = createDevice (typeId, emptyTree());
    return dynamic_cast<Device&> (*holder);
}

inline Ports inputConnections (const DataModelUnitBase& unit)
{
    Ports codes {};
    for (int port = 0; port < 8; ++port)
        codes[(size_t) port] = unit.getInputConnection (port);
    return codes;
}

inline Ports outputConnections (const DataModelUnitBase& unit)
{
    Ports codes {};
    for (int port = 0; port < 8; ++port)
        codes[(size_t) port] = unit.getOutputConnection (port);
    return codes;
}

// The texts of a choice over its whole range.
inline juce::StringArray texts (const DataModelInt& value)
{
    juce::StringArray result;
    for (int v = value.getMinValue(); v <= value.getMaxValue(); ++v)
        result.add (value.getTextForValue (v));
    return result;
}

// The first value child of a target: the one its modulation moves.
inline const DataModelFloat& mainValue (const DataModelModTargetBase& target)
{
    for (auto* child : target.getChildren())
        if (auto* value = dynamic_cast<const DataModelFloat*> (child))
            return *value;

    throw std::logic_error ("target without a float");
}

// A device's runtime unit: made, pointing back at its document, with one runtime target for each
// of the document's.
inline void expectRuntimeUnitOf (DataModelDeviceBase& device)
{
    const auto unit = device.createSynthUnit();
    ASSERT_NE (unit, nullptr);
    EXPECT_EQ (dynamic_cast<SynthDeviceBase&> (*unit).documentUnit, &device);
    ASSERT_EQ (unit->modTargets.size(), device.getModTargets().size());
    for (size_t i = 0; i < unit->modTargets.size(); ++i)
        EXPECT_NE (unit->modTargets[i], nullptr) << "runtime target " << i;
}

// What a type's target should be: its kind, name and index, its main value's default, range and
// interval, and, where given, its tag.
struct TargetRow
{
    const DataModelModTargetBase& target;
    int kind;
    const char* name;
    float defaultValue, min, max, interval;
    int index;
    const char* tag = nullptr;
};

inline void expectTargets (std::span<const TargetRow> rows)
{
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.tag != nullptr ? row.tag : row.name);
        if (row.tag != nullptr)
        {
            EXPECT_EQ (row.target.getTag().toString(), row.tag);
        }

        EXPECT_EQ (row.target.getTargetTypeId(), row.kind);
        EXPECT_EQ (row.target.getNameValue().getValueVar().toString(), row.name);
        EXPECT_EQ (row.target.getIndex(), row.index);

        const auto& value = mainValue (row.target);
        EXPECT_EQ (value.committedValue, row.defaultValue);
        EXPECT_EQ (value.getMinValue(), row.min);
        EXPECT_EQ (value.getMaxValue(), row.max);
        EXPECT_EQ (value.getInterval(), row.interval);
    }
}

// The tags of a device's own parameters: its children after "name", "uuid", the layout and "on".
inline juce::StringArray parameterTags (const DataModelDeviceBase& device)
{
    auto tags = childTags (device);
    tags.removeRange (0, 7);
    return tags;
}
} // namespace tarvex::test
