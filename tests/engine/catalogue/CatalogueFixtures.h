#pragma once

#include "engine/datamodel/DocumentFixtures.h"

#include "catalogue/DataModelDeviceBase.h"
#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelLinearGainModTarget.h"
#include "runtime/SynthUnitBase.h"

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
} // namespace tarvex::test
