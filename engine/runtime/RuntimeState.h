#pragma once

#include "RuntimeEvents.h"
#include "RuntimeVoiceState.h"
#include "SynthCommandList.h"
#include "datamodel/DataModelModAssignment.h"
#include "datamodel/DataModelUnitBase.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace tarvex
{
class EngineContext;
class Oversampler;

// One complete, runnable engine graph: the settings it was built for, the command lists the audio
// thread runs, one record per voice, the references that keep the document's units and
// assignments alive while the graph uses them, and the ring that delays transport events per
// delay group. States are never swapped by pointer: a take-over copies one into another.
//
// Copy assignment copies settings, lists, unit references, bus pointers and results, but never the
// context pointer or the transport ring, which belong to the state they were made in (the live
// state keeps its rings across take-overs). Lists share their contents, and every array is
// reserved at construction, so a take-over of a graph within that room copies without allocating.
class RuntimeState
{
public:
    static constexpr int numMixBuses = 4;
    static constexpr int reservedDelayGroups = RuntimeVoiceState::reservedDelayGroups;
    static constexpr int reservedDevices = 128;
    static constexpr int reservedModulationSources = 256;
    static constexpr int reservedAssignments = 512;

    using AssignmentPtr = juce::ReferenceCountedObjectPtr<DataModelModAssignment>;

    // Zeroed settings of an unprepared engine, maxVoices voice records, a transport ring of one
    // entry that is not pending.
    explicit RuntimeState (int maxVoices);
    ~RuntimeState();

    RuntimeState (const RuntimeState&) = delete;
    RuntimeState& operator= (const RuntimeState& other);

    int getMaxVoices() const noexcept { return (int) voiceStates.size(); }

    // Builder side: one tempo list per delay group, here and in each voice record in use, and the
    // delays; set `voices` first.
    void setDelayGroups (const std::vector<int>& delays);

    // The two halves of the copy: the six unit pointers and the mix buses; the four global command lists
    // and the tempo lists.
    void copyUnitPointersFrom (const RuntimeState& other) noexcept;
    void copyGlobalListsFrom (const RuntimeState& other);

    //==============================================================================
    // Take-over, audio thread: hands this state's references (sources, devices, assignments, then
    // its command lists) to retire, which the message thread empties later, so that whatever the
    // following copy lets go is never freed on the audio thread. Appending twice appends twice.
    void retireInto (RuntimeState& retire) const;

    // Whether copying other into this state fits the room its arrays have, so that the copy
    // allocates nothing; and room for that, made by the builder while nothing reads this state.
    bool hasRoomFor (const RuntimeState& other) const noexcept;
    void reserveRoomFor (const RuntimeState& other);

    // Builder side, on the retire state: room for everything stateToRetire would hand over on top of
    // what this state holds, so that retireInto does not allocate on the audio thread.
    void reserveRetireRoom (const RuntimeState& stateToRetire);

    // Message thread, on the retire state: lets go of everything retired.
    void releaseRetired();

    //==============================================================================
    // The transport ring: the engine processor writes the block's transport at the current entry.
    TransportEvent& currentTransportEvent() noexcept { return transportRing.current(); }
    const TransportEvent& transportEventForDelay (int delay) const noexcept { return transportRing.delayed (delay); }

    // After each sample: the next entry becomes current and is not pending.
    void advanceTransportRing() noexcept { transportRing.advance().pending = false; }

    // Builder side, while the engine is silenced: a ring of newSize entries, restarted at 0.
    void setTransportRingSize (int newSize);

    int getTransportRingSize() const noexcept { return transportRing.size(); }
    int getTransportWriteIndex() const noexcept { return transportRing.getWriteIndex(); }

    // Audio thread, once per sample: for every delay group whose transport event is pending, runs
    // the group's tempo list and then that of every used voice, with the context's transport
    // pointing at the event for exactly that time.
    void deliverTransport() noexcept;

    // Whether deliverTransport can run anything: a tempo list of the state or of a used voice that
    // holds a command. The engine processor asks once per block and skips the delivery otherwise.
    bool hasTempoCommands() const noexcept;

    // Every command list of the state and its voice records.
    template <typename Function>
    void forEachCommandList (Function&& function) const
    {
        for (const auto* list : { &resetList, &blockUpdateList, &perSampleList, &unmeteredPerSampleList, &publishList })
            function (*list);

        for (const auto& list : tempoLists)
            function (list);

        for (const auto& voice : voiceStates)
            voice.forEachCommandList (function);
    }

    //==============================================================================
    int latencyCompensationMode = 0;     // 0 none, 1 manual, 2 automatic
    double latencyCompensationMs = 0.0;  // used in mode 1
    double hostLatency = 0.0;            // host-rate samples, reported to the host
    double engineLatency = 0.0;          // engine-rate samples, the compensation target
    int blockCapacity = 0;               // a power of two at or above the largest host block
    double sampleRate = 0.0;             // host rate, 0 until the first prepare
    double engineRate = 0.0;             // oversampling factor x the host rate truncated
    int mainChannels = 0;
    int sideChainChannels = 0;
    int oversamplingExponent = 0;
    int oversamplingFactor = 1;
    int voices = 1;                      // voice records in use, 1..maxVoices
    bool polyphonic = false;
    std::uint32_t request = 0;           // the rebuild request these settings were made for (Runtime)

    // Written by the runtime before each block: fade out and stay silent while set.
    bool muteRequest = false;

    // Set for the live state by the engine processor; never copied.
    EngineContext* context = nullptr;

    // The builder's oversampler when oversampling, else null; not owned.
    Oversampler* oversampler = nullptr;

    SynthCommandList resetList;       // shared units: clear I/O, and initialise
    SynthCommandList blockUpdateList; // shared units' per-block commands
    SynthCommandList perSampleList;   // shared units' per-sample commands and routes
    SynthCommandList unmeteredPerSampleList; // the same without port-peak tracking, while no meter is read
    SynthCommandList publishList;     // shared units' publish commands
    std::vector<SynthCommandList> tempoLists; // shared units' tempo commands, one per delay group

    // Always maxVoices records; the first `voices` are used.
    std::vector<RuntimeVoiceState> voiceStates;

    // The runtime's fixed buses and the document's first AR source; not owned.
    DataModelUnitBase* stereoInBus = nullptr;
    DataModelUnitBase* sideChainInBus = nullptr;
    DataModelUnitBase* stereoOutBus = nullptr;
    DataModelUnitBase* auditionOutBus = nullptr;
    DataModelUnitBase* voiceEnvelopeSource = nullptr;
    DataModelUnitBase* voiceMainBus = nullptr;
    std::array<DataModelUnitBase*, numMixBuses> mixBuses {};

    // Delays of the delay groups in engine-rate samples, ascending; entry 0 is 0.
    std::vector<int> delayGroups;

    // The references the graph holds, in container order (sources: macro, MIDI, AR, then others).
    std::vector<DataModelUnitBase::Ptr> devices;
    std::vector<DataModelUnitBase::Ptr> modulationSources;
    std::vector<AssignmentPtr> modulationAssignments;

    // Shared by the builder (which writes the staged state) and the audio thread (which copies it).
    std::atomic<bool> needsReset { false };     // taking this state over resets the engine processor
    std::atomic<bool> latencyChanged { false }; // the build changed the host latency
    std::atomic<bool> builtOk { false };        // a complete, successful build

private:
    EventRing<TransportEvent> transportRing;

    // Command lists handed over by retireInto, held until releaseRetired.
    std::vector<SynthCommandList> retiredCommandLists;
};
} // namespace tarvex
