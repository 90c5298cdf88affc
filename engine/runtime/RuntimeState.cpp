/*
 * Implements the copy-based take-over of an engine graph, the retiring of what a take-over lets
 * go, and the per-sample delivery of delayed transport events. The constructor and reserveRoomFor
 * reserve every array, so that operator=, which copies settings, lists, voice records and unit
 * pointers but never the context pointer or the transport ring, allocates nothing when hasRoomFor
 * holds. Before a copy, retireInto appends the outgoing state's references and non-empty command
 * lists to a retire state sized by reserveRetireRoom, and releaseRetired empties that state later
 * on the message thread. deliverTransport walks the delay groups each sample and runs the tempo
 * lists of the state and its used voices against each group's delayed ring entry.
 */
#include "RuntimeState.h"

#include "EngineContext.h"

#include <algorithm>

namespace tarvex
{
namespace
{
    // Counts every list forEachCommandList visits, empty ones included, so the count is an upper
    // bound on what retireInto appends.
    int countCommandLists (const RuntimeState& state) noexcept
    {
        int count = 0;
        state.forEachCommandList ([&count] (const SynthCommandList&) { ++count; });
        return count;
    }

    // Room is added beyond the current size because the retire state may already hold entries from
    // earlier take-overs: 10 held plus 5 extra reserves 15.
    template <typename Element>
    void reserveOnTop (std::vector<Element>& list, size_t extra)
    {
        list.reserve (list.size() + extra);
    }
} // namespace

// Clamping at 0 keeps a negative maxVoices from turning into a huge count in the size_t cast: -3
// gives no voice records.
RuntimeState::RuntimeState (int maxVoices)
    : voiceStates ((size_t) std::max (0, maxVoices))
{
    tempoLists.reserve ((size_t) reservedDelayGroups);
    delayGroups.reserve ((size_t) reservedDelayGroups);
    devices.reserve ((size_t) reservedDevices);
    modulationSources.reserve ((size_t) reservedModulationSources);
    modulationAssignments.reserve ((size_t) reservedAssignments);
}

RuntimeState::~RuntimeState() = default;

RuntimeState& RuntimeState::operator= (const RuntimeState& other)
{
    if (this == &other)
        return *this;

    latencyCompensationMode = other.latencyCompensationMode;
    latencyCompensationMs = other.latencyCompensationMs;
    hostLatency = other.hostLatency;
    engineLatency = other.engineLatency;
    blockCapacity = other.blockCapacity;
    sampleRate = other.sampleRate;
    engineRate = other.engineRate;
    mainChannels = other.mainChannels;
    sideChainChannels = other.sideChainChannels;
    oversamplingExponent = other.oversamplingExponent;
    oversamplingFactor = other.oversamplingFactor;
    voices = other.voices;
    polyphonic = other.polyphonic;
    request = other.request;
    muteRequest = other.muteRequest;
    oversampler = other.oversampler;

    modulationSources = other.modulationSources;
    devices = other.devices;
    modulationAssignments = other.modulationAssignments;

    // Records are copied over the shorter of the two counts, and the rest are cleared so they keep
    // no lists or gain bus from an earlier graph: with 8 records here and 4 in other, 0..3 are
    // copied and 4..7 cleared.
    const auto sharedVoices = std::min (voiceStates.size(), other.voiceStates.size());

    for (size_t i = 0; i < sharedVoices; ++i)
        voiceStates[i] = other.voiceStates[i];

    for (size_t i = sharedVoices; i < voiceStates.size(); ++i)
        voiceStates[i].clear();

    copyUnitPointersFrom (other);
    copyGlobalListsFrom (other);

    // The atomics cannot be copy-assigned, so each value is loaded from other and stored here.
    needsReset = other.needsReset.load();
    latencyChanged = other.latencyChanged.load();
    builtOk = other.builtOk.load();
    delayGroups = other.delayGroups;

    return *this;
}

void RuntimeState::copyUnitPointersFrom (const RuntimeState& other) noexcept
{
    stereoInBus = other.stereoInBus;
    sideChainInBus = other.sideChainInBus;
    stereoOutBus = other.stereoOutBus;
    auditionOutBus = other.auditionOutBus;
    voiceEnvelopeSource = other.voiceEnvelopeSource;
    voiceMainBus = other.voiceMainBus;
    mixBuses = other.mixBuses;
}

void RuntimeState::copyGlobalListsFrom (const RuntimeState& other)
{
    resetList = other.resetList;
    blockUpdateList = other.blockUpdateList;
    perSampleList = other.perSampleList;
    unmeteredPerSampleList = other.unmeteredPerSampleList;
    publishList = other.publishList;
    tempoLists = other.tempoLists;
}

void RuntimeState::setDelayGroups (const std::vector<int>& delays)
{
    // New tempo lists are default-constructed; voice records past `voices` are left untouched,
    // which is why `voices` must be set first, and the min keeps a `voices` above the record count
    // in range.
    tempoLists.resize (delays.size());
    delayGroups = delays;

    for (int v = 0; v < std::min (voices, getMaxVoices()); ++v)
        voiceStates[(size_t) v].setDelayGroups (delays);
}

bool RuntimeState::hasRoomFor (const RuntimeState& other) const noexcept
{
    // Each array's capacity is compared with the size of other's matching array, which is the room
    // a copy of that many elements needs.
    const auto fits = [] (const auto& array, const auto& contents) { return array.capacity() >= contents.size(); };

    if (! (fits (modulationSources, other.modulationSources) && fits (devices, other.devices)
           && fits (modulationAssignments, other.modulationAssignments) && fits (tempoLists, other.tempoLists)
           && fits (delayGroups, other.delayGroups)))
        return false;

    // Records past the shared count are only cleared by a copy, which needs no room.
    const auto sharedVoices = std::min (voiceStates.size(), other.voiceStates.size());

    for (size_t i = 0; i < sharedVoices; ++i)
        if (! voiceStates[i].hasRoomFor (other.voiceStates[i]))
            return false;

    return true;
}

// reserve never shrinks, so the room only grows from build to build.
void RuntimeState::reserveRoomFor (const RuntimeState& other)
{
    modulationSources.reserve (other.modulationSources.size());
    devices.reserve (other.devices.size());
    modulationAssignments.reserve (other.modulationAssignments.size());
    tempoLists.reserve (other.tempoLists.size());
    delayGroups.reserve (other.delayGroups.size());

    const auto sharedVoices = std::min (voiceStates.size(), other.voiceStates.size());

    for (size_t i = 0; i < sharedVoices; ++i)
        voiceStates[i].reserveRoomFor (other.voiceStates[i]);
}

//==============================================================================
void RuntimeState::retireInto (RuntimeState& retire) const
{
    // Appending rather than replacing keeps references retired by earlier take-overs alive until
    // releaseRetired.
    retire.modulationSources.insert (retire.modulationSources.end(), modulationSources.begin(), modulationSources.end());
    retire.devices.insert (retire.devices.end(), devices.begin(), devices.end());
    retire.modulationAssignments.insert (retire.modulationAssignments.end(), modulationAssignments.begin(), modulationAssignments.end());

    forEachCommandList ([&retire] (const SynthCommandList& list)
    {
        // Empty lists hold nothing that must outlive the copy, so they are not kept.
        if (! list.isEmpty())
            retire.retiredCommandLists.push_back (list);
    });
}

void RuntimeState::reserveRetireRoom (const RuntimeState& stateToRetire)
{
    reserveOnTop (modulationSources, stateToRetire.modulationSources.size());
    reserveOnTop (devices, stateToRetire.devices.size());
    reserveOnTop (modulationAssignments, stateToRetire.modulationAssignments.size());
    // countCommandLists counts empty lists too, so this reserves at least what retireInto will
    // push.
    reserveOnTop (retiredCommandLists, (size_t) countCommandLists (stateToRetire));
}

void RuntimeState::releaseRetired()
{
    // The references are dropped here, off the audio thread; clear keeps each vector's capacity
    // for the next retire.
    modulationSources.clear();
    devices.clear();
    modulationAssignments.clear();
    retiredCommandLists.clear();
}

//==============================================================================
void RuntimeState::setTransportRingSize (int newSize)
{
    transportRing.resize (newSize);
    // The current entry is marked not pending so the next sample does not deliver an event left
    // over from before the resize.
    transportRing.current().pending = false;
}

bool RuntimeState::hasTempoCommands() const noexcept
{
    // Only groups present in both arrays count, matching what deliverTransport walks; the clamp
    // keeps the voice count in 0..maxVoices, so `voices` 12 with 8 records checks 8.
    const auto numGroups = std::min (delayGroups.size(), tempoLists.size());
    const auto numVoices = (size_t) std::clamp (voices, 0, getMaxVoices());
    const auto anyIn = [numGroups] (const std::vector<SynthCommandList>& lists)
    {
        // A list array can be shorter than numGroups, so the scan stops at its own size.
        const auto end = lists.begin() + (std::ptrdiff_t) std::min (numGroups, lists.size());
        return std::any_of (lists.begin(), end, [] (const SynthCommandList& list) { return ! list.isEmpty(); });
    };

    if (anyIn (tempoLists))
        return true;

    for (size_t v = 0; v < numVoices; ++v)
        if (anyIn (voiceStates[v].tempoLists))
            return true;

    return false;
}

void RuntimeState::deliverTransport() noexcept
{
    // A state with no context bound to it delivers nothing.
    if (context == nullptr)
        return;

    const auto numGroups = std::min (delayGroups.size(), tempoLists.size());
    const auto numVoices = (size_t) std::clamp (voices, 0, getMaxVoices());

    for (size_t group = 0; group < numGroups; ++group)
    {
        // Each group reads the ring entry delayed by that group's delay, so group 0 with delay 0
        // sees the event written for this sample.
        const auto& event = transportRing.delayed (delayGroups[group]);

        if (! event.pending)
            continue;

        // The pointer is set only while this group's lists run and cleared after them, so no
        // command keeps it past this event.
        context->transport = &event.info;
        tempoLists[group].run();

        for (size_t v = 0; v < numVoices; ++v)
            if (group < voiceStates[v].tempoLists.size())
                voiceStates[v].tempoLists[group].run();

        context->transport = nullptr;
    }
}
} // namespace tarvex
