// The builder stages that deal with the runtime units themselves: their instances per voice, their
// history rings (and the live state's event rings), and their preparation for the engine rate.
#include "RuntimeBuilder.h"

#include "SynthUnitBase.h"

#include <algorithm>

namespace tarvex
{
namespace
{
    // Calls function (unit, instance, index) for every runtime instance of every registered unit
    // until it returns false; returns whether it went through all of them.
    template <typename Function>
    bool forEachRuntimeInstance (const BuildRecord& record, Function&& function)
    {
        for (auto* unit : record.allUnits)
            for (int i = 0; i < unit->getNumRuntimeInstances(); ++i)
                if (auto* instance = unit->getRuntimeInstance (i); instance != nullptr && ! function (*unit, *instance, i))
                    return false;

        return true;
    }

    // Calls function (ring, delay, channels) for the eight audio rings and the four modulation
    // rings of an instance, with the delay its routes read at and the channels it must carry.
    template <typename Function>
    void forEachHistoryRing (const DataModelUnitBase& unit, SynthUnitBase& instance, Function&& function)
    {
        const auto& fields = unit.buildRecord;
        const auto delayOf = [] (double delay) { return std::max (0, BuildRecord::roundToSamples (delay)); };

        for (size_t p = 0; p < instance.audioHistory.size(); ++p)
            function (instance.audioHistory[p], delayOf (fields.audioPortDelays[p]), std::max (1, unit.getOutputPortChannels ((int) p)));

        for (size_t k = 0; k < instance.modulationHistory.size(); ++k)
            function (instance.modulationHistory[k], delayOf (fields.modulationOutputDelays[k]), 1);
    }

    bool isInUse (const SynthUnitBase& instance, const HistoryRingBuffer& ring)
    {
        const auto& rings = instance.getActiveRings();
        return std::find (rings.begin(), rings.end(), &ring) != rings.end();
    }
} // namespace

//==============================================================================
bool RuntimeBuilder::assignVoiceInstances()
{
    const int voices = workingState.voices;
    const bool polyphonic = workingState.polyphonic;

    if ((voices < staged.voices || polyphonic != staged.polyphonic) && ! silenced.load())
        return askForSilence();

    if (! record.unitsChanged && voices == staged.voices && polyphonic == staged.polyphonic)
        return true;

    // New instances are bound to the engine processor's context and voices.
    if (live.context == nullptr || voices < 1 || voices > std::min (live.getMaxVoices(), DataModelUnitBase::maxRuntimeInstances))
        return false;

    for (auto* unit : record.allUnits)
    {
        const bool shared = unit->isSharedAcrossVoices();
        const int wanted = shared ? 1 : voices;
        const int have = unit->getNumRuntimeInstances();

        if (have < wanted)
        {
            unit->resizeRuntimeInstances (wanted);

            // A type without a runtime unit gets no graph.
            if (unit->getNumRuntimeInstances() < wanted)
                return false;

            for (int i = have; i < wanted; ++i)
                unit->getRuntimeInstance (i)->bind (*live.context, shared ? nullptr : live.voiceStates[(size_t) i].voiceContext, i);
        }
        else if (have > wanted)
        {
            if (! takeLiveGraphOutOfUse())
                return askForSilence();

            unit->resizeRuntimeInstances (wanted);
        }
    }

    staged.voices = voices;
    staged.polyphonic = polyphonic;
    return true;
}

//==============================================================================
bool RuntimeBuilder::historyRingsMustChange() const
{
    bool mustChange = false;

    // A prepared instance may be running in the live graph: its rings may neither move nor lose
    // samples, and its list of rings in use (which its clearIo walks) must already cover the rings
    // this build reads.
    forEachRuntimeInstance (record, [&mustChange] (const DataModelUnitBase& unit, SynthUnitBase& instance, int)
    {
        if (instance.prepared)
        {
            forEachHistoryRing (unit, instance, [&] (const HistoryRingBuffer& ring, int delay, int channels)
            {
                mustChange |= delay >= ring.getCapacity() || channels != ring.getNumChannels() || (delay > 0 && ! isInUse (instance, ring));
            });
        }

        return ! mustChange;
    });

    return mustChange;
}

bool RuntimeBuilder::historyRingsFitTheCap (bool keepContents) const
{
    // Planned as a whole before anything is allocated, so a refused build allocates nothing.
    std::int64_t total = 0;

    const bool eachRingFits = forEachRuntimeInstance (record, [&] (const DataModelUnitBase& unit, SynthUnitBase& instance, int)
    {
        bool fits = true;

        forEachHistoryRing (unit, instance, [&] (const HistoryRingBuffer& ring, int delay, int channels)
        {
            if ((std::int64_t) delay * channels > maxHistorySamples)
                fits = false;
            else
                total += (std::int64_t) channels * ring.getCapacityAfterResize (delay, channels, keepContents);
        });

        return fits;
    });

    return eachRingFits && total < maxHistorySamples;
}

bool RuntimeBuilder::allocateBuffers()
{
    const int maxDelay = record.delayGroups.empty() ? 0 : *std::max_element (record.delayGroups.begin(), record.delayGroups.end());
    const int voices = std::min (workingState.voices, live.getMaxVoices());

    bool eventRingsTooShort = maxDelay >= live.getTransportRingSize();

    for (int v = 0; v < voices; ++v)
        eventRingsTooShort |= maxDelay >= live.voiceStates[(size_t) v].getNoteRingSize();

    const bool needsSilence = eventRingsTooShort || historyRingsMustChange()
                           || record.latencyModeNeedsSilence || record.channelsChanged;

    // Silenced, rings are sized afresh (and cleared); playing, they only grow where no running
    // instance sees it.
    const bool keepContents = ! (silenced.load() && takeLiveGraphOutOfUse());

    if (needsSilence && keepContents)
        return askForSilence();

    if (! historyRingsFitTheCap (keepContents))
        return false;

    bool ringChanged = false;

    forEachRuntimeInstance (record, [&] (const DataModelUnitBase& unit, SynthUnitBase& instance, int)
    {
        // A running instance keeps its list of rings in use, which covers this build's.
        const bool rewriteRingsInUse = ! (keepContents && instance.prepared);

        if (rewriteRingsInUse)
            instance.clearActiveRings();

        forEachHistoryRing (unit, instance, [&] (HistoryRingBuffer& ring, int delay, int channels)
        {
            ringChanged |= ring.resize (delay, channels, keepContents) && instance.prepared;

            if (rewriteRingsInUse && delay > 0)
                instance.addActiveRing (ring);
        });

        return ! shouldExit();
    });

    if (shouldExit())
        return false;

    if (eventRingsTooShort)
        ringChanged |= resizeEventRings (maxDelay);

    record.ringsResized |= ringChanged;
    return true;
}

bool RuntimeBuilder::resizeEventRings (int maxDelay)
{
    // Only while silenced: the engine processor writes and reads these rings every sample.
    bool noteRingResized = false;

    for (int v = 0; v < std::min (workingState.voices, live.getMaxVoices()); ++v)
    {
        auto& voice = live.voiceStates[(size_t) v];

        if (voice.getNoteRingSize() <= maxDelay)
        {
            voice.setNoteRingSize (maxDelay + 1);
            noteRingResized = true;
        }
    }

    if (live.getTransportRingSize() <= maxDelay)
    {
        live.setTransportRingSize (maxDelay + 1);
        return true;
    }

    return noteRingResized;
}

//==============================================================================
bool RuntimeBuilder::prepareUnits()
{
    const double engineRate = workingState.engineRate;
    const bool prepareAll = record.rateChanged || record.channelsChanged;

    if (prepareAll && ! takeLiveGraphOutOfUse())
        return askForSilence();

    return forEachRuntimeInstance (record, [&] (const DataModelUnitBase& unit, SynthUnitBase& instance, int i)
    {
        const bool wasPrepared = instance.prepared;

        // A running instance keeps its index (and so its seed) until it is prepared again.
        if (wasPrepared && ! prepareAll)
            return true;

        instance.unitIndex = unit.buildRecord.indexBase + i;
        instance.prepare (engineRate);
        instance.prepared = true;
        instance.clearIo();

        if (! wasPrepared)
            instance.initialise();

        return ! shouldExit();
    });
}
} // namespace tarvex
