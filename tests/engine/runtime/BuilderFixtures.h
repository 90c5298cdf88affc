#pragma once

#include "engine/datamodel/TarvexDocumentFixtures.h"

#include "catalogue/DataModelDeviceBase.h"
#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "runtime/BuildRecord.h"
#include "runtime/EngineContext.h"
#include "runtime/RuntimeBuilder.h"
#include "runtime/RuntimeBusUnits.h"
#include "runtime/RuntimeState.h"
#include "runtime/SynthModTargetBase.h"
#include "runtime/SynthUnitBase.h"
#include "support/MessagePump.h"
#include "units/DirectProcessCommand.h"

#include <array>
#include <atomic>
#include <functional>
#include <optional>

namespace tarvex::test
{
// A runtime unit that counts its preparations and has one runtime target per document target.
struct ProbeUnit : SynthUnitBase
{
    explicit ProbeUnit (int numTargets)
    {
        for (int i = 0; i < numTargets; ++i)
            targets.push_back (std::make_unique<SynthModTargetBase> (this, i));
    }

    void prepare (double rate) override
    {
        ++prepares;
        preparedRate = rate;
    }

    void initialise() override { ++initialises; }

    int prepares = 0;
    int initialises = 0;
    double preparedRate = 0.0;
    std::vector<std::unique_ptr<SynthModTargetBase>> targets;
};

// A probe unit of a class that declares its process may run in a group.
struct GroupingProbeUnit final : ProbeUnit
{
    static constexpr bool processesInGroups = true;

    explicit GroupingProbeUnit (int numTargets) : ProbeUnit (numTargets) { installDirectProcessCommand (*this); }

    void process() override {}
};

inline ProbeUnit& probeOf (const DataModelUnitBase& unit, int voice = 0)
{
    return dynamic_cast<ProbeUnit&> (*unit.getRuntimeInstance (voice));
}

// A device of a registry type id (which gives its port counts) with a latency in engine-rate
// samples, port connections the test chooses (the device defaults until then), one modulation
// target and probe runtime units.
struct GridDevice : DataModelDeviceBase
{
    explicit GridDevice (int typeId = 1500) : DataModelDeviceBase (typeId, emptyTree())
    {
        gain = addModTarget (std::make_unique<DataModelGenericModTarget> ("gain", 1.0f, 0.0f, 1.0f, 0.001f), "Gain");
    }

    ~GridDevice() override { resizeRuntimeInstances (0); }

    double getLatencySamples (double) const override
    {
        // The registration-stage gate, asked under the document's read lock.
        if (onLatencyQuery)
            onLatencyQuery();

        return latencySamples;
    }

    int getInputConnection (int port) const override
    {
        return inputs[(size_t) port].value_or (DataModelDeviceBase::getInputConnection (port));
    }

    int getOutputConnection (int port) const override
    {
        // The compile-stage gate: lets a test hold a build inside compileGraph.
        if (onConnectionQuery)
            onConnectionQuery();

        return outputs[(size_t) port].value_or (DataModelDeviceBase::getOutputConnection (port));
    }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override
    {
        if (groupsProcesses)
            return std::make_unique<GroupingProbeUnit> ((int) getModTargets().size());

        return std::make_unique<ProbeUnit> ((int) getModTargets().size());
    }

    // Sets the committed place on the grid, as the structure pass would.
    GridDevice& place (int row, int col, int width = 1, int height = 1)
    {
        getRow().committedValue = row;
        getCol().committedValue = col;
        getWidth().committedValue = width;
        getHeight().committedValue = height;
        return *this;
    }

    double latencySamples = 0.0;
    std::array<std::optional<int>, 8> inputs {}, outputs {};
    std::function<void()> onConnectionQuery, onLatencyQuery;
    std::unique_ptr<DataModelGenericModTarget> gain;
    bool groupsProcesses = false; // runtime units of a class that may run in groups
};

// A modulation source of a registry type id (which says whether voices share it), with one
// "input" target and probe runtime units.
struct ProbeSource : DataModelModSourceBase
{
    explicit ProbeSource (int typeId) : DataModelModSourceBase (typeId, emptyTree())
    {
        input = addModTarget (makeInputModTarget (0.0f), "Input");
    }

    ~ProbeSource() override { resizeRuntimeInstances (0); }

    int getInputConnection (int port) const override
    {
        return inputs[(size_t) port].value_or (DataModelModSourceBase::getInputConnection (port));
    }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override { return std::make_unique<ProbeUnit> ((int) getModTargets().size()); }

    std::unique_ptr<DataModelGenericModTarget> input;
    std::array<std::optional<int>, 8> inputs {};
};

// Type ids of the fixed sources and a general one.
namespace SourceType
{
    constexpr int ar = 100, envelopeFollower = 300, macro = 1000, midiVelocity = 2000, midiKey = 2050,
                  midiPitchBend = 2100, midiCC = 2200, midiGate = 2300;
}

//==============================================================================
// A working state with the runtime's buses and an AR source, for the stages that come after
// registration, run by hand.
struct GraphFixture
{
    GraphFixture()
    {
        buses.assignTo (working);
        working.sampleRate = working.engineRate = 48000.0;
        voiceEnvelope = addSource (SourceType::ar);
        working.voiceEnvelopeSource = voiceEnvelope;
    }

    GridDevice& addDevice (int typeId, int row, int col, int width = 1, int height = 1)
    {
        auto* device = new GridDevice (typeId);
        working.devices.emplace_back (device);
        return device->place (row, col, width, height);
    }

    ProbeSource* addSource (int typeId)
    {
        auto* source = new ProbeSource (typeId);
        working.modulationSources.emplace_back (source);
        return source;
    }

    DataModelModAssignment& assign (const DataModelUnitBase& source, const DataModelModTargetBase& target,
                                    const DataModelUnitBase* secondSource = nullptr)
    {
        auto* assignment = new DataModelModAssignment (emptyTree());
        assignment->getSourceUuid().committedValue = source.getUuidValue().committedValue;
        assignment->getTargetUuid().committedValue = target.getUuidValue().committedValue;

        if (secondSource != nullptr)
            assignment->getSecondaryUuid().committedValue = secondSource->getUuidValue().committedValue;

        working.modulationAssignments.emplace_back (assignment);
        return *assignment;
    }

    bool registerUnits() { return record.registerUnits (working, staged); }

    // The graph's edges from one unit to another.
    std::vector<const GraphEdge*> edgesBetween (const DataModelUnitBase& source, const DataModelUnitBase& target) const
    {
        std::vector<const GraphEdge*> found;
        for (const auto& edge : record.edges)
            if (edge.source == &source && edge.target == &target)
                found.push_back (&edge);
        return found;
    }

    // Gives every registered unit its runtime instances for the working voice count.
    void createInstances()
    {
        for (auto* unit : record.allUnits)
            unit->resizeRuntimeInstances (unit->isSharedAcrossVoices() ? 1 : working.voices);
    }

    RuntimeBusUnits buses;
    RuntimeState working { 4 }, staged { 4 };
    BuildRecord record;
    ProbeSource* voiceEnvelope = nullptr;
};

//==============================================================================
// Counts the builder's reports.
struct BuildReports : RuntimeBuilder::BuildThreadUpdateListener
{
    void buildFinished (bool, bool latencyChanged, int latencySamples) override
    {
        lastLatency = latencySamples;
        lastLatencyChanged = latencyChanged;
        ++finished;
        reported.signal();
    }

    void buildFailed (std::uint32_t request) override
    {
        lastFailedRequest = request;
        ++failed;
        reported.signal();
    }

    void reset()
    {
        finished = failed = 0;
        reported.reset();
    }

    std::atomic<int> finished { 0 }, failed { 0 }, lastLatency { 0 };
    std::atomic<std::uint32_t> lastFailedRequest { 0 };
    std::atomic<bool> lastLatencyChanged { false };
    juce::WaitableEvent reported;
};

// An engine document (with its own Macro, MIDI and AR sources) and a builder around it as the
// runtime sets it up: the runtime's buses in the requested state, the engine processor's context
// and voices in the live state, and silence.
struct BuilderHarness
{
    BuilderHarness()
    {
        buses.assignTo (requested);
        requested.sampleRate = requested.engineRate = 48000.0;
        requested.blockCapacity = 512;
        requested.mainChannels = 2;

        live.context = &context;
        for (size_t v = 0; v < voiceContexts.size(); ++v)
            live.voiceStates[v].voiceContext = &voiceContexts[v];

        builder.silenced = true;
        builder.addUpdateListener (&reports);
    }

    ~BuilderHarness() { builder.removeUpdateListener (&reports); }

    GridDevice& addDevice (int typeId, int row, int col, int width = 1, int height = 1)
    {
        const juce::ReferenceCountedObjectPtr<GridDevice> device (new GridDevice (typeId));
        doc.document.getDevices().addElement (device.get());
        device->getRow().setValue (row);
        device->getCol().setValue (col);
        device->getWidth().setValue (width);
        device->getHeight().setValue (height);
        return *device;
    }

    ProbeSource& addSource (int typeId)
    {
        const juce::ReferenceCountedObjectPtr<ProbeSource> source (new ProbeSource (typeId));
        doc.document.getModSources().addElement (source.get());
        return *source;
    }

    // Requests a build of the requested settings and waits for its report; true when it succeeded.
    bool build()
    {
        reports.reset();
        builder.requestBuild (requested);
        return waitForReport() && reports.finished == 1;
    }

    // Waits for a report, and for the builder to leave the lock it reports under.
    bool waitForReport()
    {
        if (! reports.reported.wait (quorvane::test::hangGuardMs))
            return false;

        const juce::ScopedLock sl (builder.getLock());
        return true;
    }

    // Takes the staged build over and lets the engine play, as the runtime does after a build: it
    // tries again in later "blocks" while the builder still holds its lock after the report. With
    // no build ready, or the engine already playing, there is nothing to wait for.
    bool takeOverAndPlay()
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + quorvane::test::hangGuardMs;
        while (builder.buildReady.load() && ! builder.takeOverBuild() && juce::Time::getMillisecondCounterHiRes() < end)
            juce::Thread::yield();

        while (builder.silenced.load() && ! builder.leaveSilence() && juce::Time::getMillisecondCounterHiRes() < end)
            juce::Thread::yield();

        return ! builder.silenced;
    }

    void setVoices (int voices)
    {
        requested.voices = voices;
        requested.polyphonic = voices > 1;
    }

    void setOversampling (int exponent)
    {
        requested.oversamplingExponent = exponent;
        requested.oversamplingFactor = 1 << exponent;
        requested.engineRate = requested.sampleRate * requested.oversamplingFactor;
    }

    static constexpr int maxVoices = 4;

    AttachedDocument doc;
    RuntimeBusUnits buses;
    RuntimeState live { maxVoices }, staged { maxVoices }, requested { maxVoices };
    EngineContext context;
    std::array<VoiceContext, maxVoices> voiceContexts;
    BuildReports reports;
    RuntimeBuilder builder { doc.document, staged, live, maxVoices };
};
} // namespace tarvex::test
