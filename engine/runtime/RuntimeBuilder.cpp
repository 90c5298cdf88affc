#include "RuntimeBuilder.h"

#include "OfflineWait.h"
#include "RuntimeAudioBusUnitBase.h"
#include "datamodel/TarvexDataModel.h"
#include "units/dsp/Oversampler.h"

#include <array>
#include <cmath>

namespace tarvex
{
namespace
{
    // Units of the general source list and of the grid get index bases that keep the per-instance
    // seeds of all units apart.
    constexpr int firstModSourceIndexBase = 262144;
    constexpr int indexBaseStride = 64;

    int deviceIndexBase (const DataModelDeviceBase& device)
    {
        return (128 + device.getRow().committedValue * 64 + device.getCol().committedValue) * indexBaseStride;
    }

    template <typename Unit>
    void appendCommitted (std::vector<DataModelUnitBase::Ptr>& list, const std::vector<Unit*>& committed)
    {
        for (auto* unit : committed)
            if (unit != nullptr)
                list.emplace_back (unit);
    }

    void setInputBusLatency (DataModelUnitBase* bus, double samples)
    {
        if (auto* input = dynamic_cast<RuntimeAudioInputBusUnit*> (bus))
            input->latencySamples = samples;
    }
} // namespace

RuntimeBuilder::RuntimeBuilder (TarvexDataModel& doc, RuntimeState& stagedState, RuntimeState& liveState, int maxVoices)
    : document (doc),
      staged (stagedState),
      live (liveState),
      requestState (maxVoices),
      workingState (maxVoices),
      retireState (maxVoices)
{
    thread.startThread();
}

RuntimeBuilder::~RuntimeBuilder()
{
    stop();
}

void RuntimeBuilder::stop()
{
    // Every stage ends soon after the exit request; killing the thread could leave the document's
    // read lock or a half-built unit behind. A block waiting offline for a build ends now too.
    thread.signalThreadShouldExit();
    wakeEvent.signal();
    releaseEvent.signal();
    OfflineWait::notify();
    thread.stopThread();
}

void RuntimeBuilder::holdBuildsForTests (bool shouldHold)
{
    held.store (shouldHold);
    releaseEvent.signal();
}

void RuntimeBuilder::waitWhileHeld()
{
    while (held.load() && ! shouldExit())
        releaseEvent.wait (-1);
}

//==============================================================================
bool RuntimeBuilder::requestBuild (const RuntimeState& requested, bool wait)
{
    const auto storeRequest = [this, &requested]
    {
        requestState = requested;
        buildRequested.exchange (true);
        buildFailed.exchange (false);
        wakeEvent.signal();
    };

    if (wait)
    {
        const juce::ScopedLock sl (lock);
        storeRequest();
        return true;
    }

    const juce::ScopedTryLock sl (lock);

    if (sl.isLocked())
        storeRequest();

    return sl.isLocked();
}

bool RuntimeBuilder::takeOverBuild()
{
    {
        // The audio thread never waits for the builder or the message thread: a busy lock puts
        // the take-over off to the next block. The exchange happens under the lock, so that a new
        // build (which clears buildReady under the lock before it writes the staged state) never
        // overlaps this copy.
        const juce::ScopedTryLock sl (lock);

        if (! sl.isLocked() || ! buildReady.exchange (false))
            return false;

        live.retireInto (retireState);
        live = staged;
        needsSilence.exchange (false);
        record.clearFlags();
    }

    retiredSignal.signal();
    return true;
}

bool RuntimeBuilder::leaveSilence()
{
    const juce::ScopedTryLock sl (lock);
    return sl.isLocked() && live.builtOk && silenced.exchange (false);
}

void RuntimeBuilder::addUpdateListener (BuildThreadUpdateListener* listener)
{
    const juce::ScopedLock sl (lock);
    updateListeners.addIfNotAlreadyThere (listener);
}

void RuntimeBuilder::removeUpdateListener (BuildThreadUpdateListener* listener)
{
    const juce::ScopedLock sl (lock);
    updateListeners.removeFirstMatchingValue (listener);
}

void RuntimeBuilder::releaseRetired()
{
    const juce::ScopedLock sl (lock);
    retireState.releaseRetired();
    retireReleases.fetch_add (1, std::memory_order_relaxed);
}

//==============================================================================
void RuntimeBuilder::run()
{
    bool reported = true, ok = true, waitingForSilence = false;

    while (! shouldExit())
    {
        while (! shouldExit())
        {
            const bool starting = buildRequested.load();

            if (starting)
            {
                waitWhileHeld();

                if (shouldExit())
                    return;

                reported = false;
            }
            else if (waitingForSilence)
            {
                wakeEvent.wait (1);
            }
            else
            {
                break;
            }

            const auto attempt = startAndAttempt (starting);

            if (attempt == Attempt::exiting)
                return;

            ok = attempt == Attempt::built;
            waitingForSilence = attempt == Attempt::waitingForSilence;
        }

        if (! reported)
        {
            report (ok);
            reported = true;
        }

        wakeEvent.wait (100);
    }
}

RuntimeBuilder::Attempt RuntimeBuilder::startAndAttempt (bool start)
{
    try
    {
        if (start && ! startBuild())
            return Attempt::exiting;

        return attemptBuild();
    }
    catch (const std::bad_alloc&)
    {
        // As a stage that fails: the live graph plays on, unless the build had taken it out of use
        // (in silence) before, as any failed build leaves it.
        return shouldExit() ? Attempt::exiting : Attempt::failed;
    }
}

bool RuntimeBuilder::startBuild()
{
    {
        const juce::ScopedLock sl (lock);

        // A finished build that was not taken over is discarded; from here on the staged state is
        // this build's until it is reported.
        buildReady.exchange (false);
        buildRunning.exchange (true);
        buildRequested.exchange (false);
        workingState = requestState;
        staged.request = workingState.request;
        staged.needsReset = false;
        staged.builtOk = false;
    }

    // Outside the builder lock: a document writer holds the document's write lock while it
    // requests a build, which takes the builder lock.
    return collectUnits();
}

RuntimeBuilder::Attempt RuntimeBuilder::attemptBuild()
{
    silenceAsked = false;

    using Stage = bool (RuntimeBuilder::*)();
    static constexpr std::array<Stage, 9> stages {
        &RuntimeBuilder::checkSettings,
        &RuntimeBuilder::setUpOversampler,
        &RuntimeBuilder::registerUnits,
        &RuntimeBuilder::assignVoiceInstances,
        &RuntimeBuilder::compileGraph,
        &RuntimeBuilder::allocateBuffers,
        &RuntimeBuilder::prepareUnits,
        &RuntimeBuilder::buildCommandLists,
        &RuntimeBuilder::makeRoomForTakeOver
    };

    for (const auto& stage : stages)
    {
        const bool ok = (this->*stage)();

        if (shouldExit())
            return Attempt::exiting;

        if (! ok)
            return silenceAsked ? Attempt::waitingForSilence : Attempt::failed;

        if (buildRequested.load())
            return Attempt::restarted;
    }

    staged.needsReset = staged.needsReset || record.rateChanged || record.ringsResized;
    staged.latencyChanged = record.latencyChanged;
    return Attempt::built;
}

void RuntimeBuilder::report (bool ok)
{
    const juce::ScopedLock sl (lock);

    if (ok)
    {
        // The take-over hands the live state's references to the retire state without allocating;
        // without that room the build cannot be taken over.
        try
        {
            retireState.reserveRetireRoom (live);
        }
        catch (const std::bad_alloc&)
        {
            ok = false;
        }
    }

    buildFailed.exchange (! ok);
    buildRunning.exchange (false);
    staged.builtOk = ok;

    buildReady.exchange (ok);

    for (int i = updateListeners.size(); --i >= 0;)
    {
        if (ok)
            updateListeners.getUnchecked (i)->buildFinished (true, staged.latencyChanged, BuildRecord::roundToSamples (staged.hostLatency));
        else
            updateListeners.getUnchecked (i)->buildFailed (staged.request);
    }

    OfflineWait::notify();
}

//==============================================================================
bool RuntimeBuilder::askForSilence()
{
    needsSilence.exchange (true);
    silenceAsked = true;
    return false;
}

bool RuntimeBuilder::takeLiveGraphOutOfUse()
{
    const juce::ScopedLock sl (lock);

    if (! silenced.load())
        return false;

    live.builtOk = false;
    return true;
}

//==============================================================================
RuntimeBuilder::DocumentReadScope::DocumentReadScope (RuntimeBuilder& builder)
    : lock (builder.document.getLock()), entered (builder.enterDocumentReadLock())
{
}

RuntimeBuilder::DocumentReadScope::~DocumentReadScope()
{
    if (entered)
        lock.exitRead();
}

bool RuntimeBuilder::enterDocumentReadLock()
{
    auto& readLock = document.getLock();

    while (! readLock.tryEnterRead())
    {
        if (shouldExit())
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

bool RuntimeBuilder::collectUnits()
{
    bool committed = false;
    {
        const DocumentReadScope reading (*this);
        if (! reading.entered)
            return false;

        committed = document.commitStructureChanges();
    }

    // A commit put off (the retire list is full until the message thread empties it) leaves the
    // committed lists stale: this build is asked for again, after a pause, and restarts before it
    // uses them.
    if (! committed)
    {
        wakeEvent.wait (structureRetryMs);

        const juce::ScopedLock sl (lock);
        buildRequested.exchange (true);
    }

    // The committed lists change only in the structure pass above, which runs only here.
    collectCommittedUnits (document, workingState);
    return true;
}

void RuntimeBuilder::collectCommittedUnits (const TarvexDataModel& doc, RuntimeState& state)
{
    auto& sources = state.modulationSources;
    auto& devices = state.devices;
    sources.clear();
    devices.clear();
    state.modulationAssignments.clear();

    appendCommitted (sources, doc.getMacroModSources().getCommittedTyped());
    appendCommitted (sources, doc.getMidiModSources().getCommittedTyped());

    const auto& arSources = doc.getArModSources().getCommittedTyped();
    appendCommitted (sources, arSources);
    state.voiceEnvelopeSource = arSources.empty() ? nullptr : arSources.front();

    const auto& general = doc.getModSources().getCommittedTyped();

    for (size_t k = 0; k < general.size(); ++k)
    {
        if (auto* source = general[k])
        {
            source->buildRecord.indexBase = firstModSourceIndexBase + indexBaseStride * (int) k;
            sources.emplace_back (source);
        }
    }

    for (auto* device : doc.getDevices().getCommittedTyped())
    {
        if (device != nullptr)
        {
            device->buildRecord.indexBase = deviceIndexBase (*device);
            devices.emplace_back (device);
        }
    }

    for (auto* assignment : doc.getModAssignments().getCommittedTyped())
        if (assignment != nullptr)
            state.modulationAssignments.emplace_back (assignment);
}

bool RuntimeBuilder::checkSettings()
{
    const auto& w = workingState;

    // The engine rate is a multiple of the host rate truncated to whole hertz (44100.5 Hz runs
    // the engine at 44100 Hz), so that is what it is checked against.
    if (! (w.sampleRate >= minimumSampleRate && w.engineRate >= std::trunc (w.sampleRate) && w.blockCapacity != 0 && w.mainChannels != 0))
        return false;

    record.rateChanged |= w.sampleRate != staged.sampleRate || w.engineRate != staged.engineRate;
    record.channelsChanged |= w.mainChannels != staged.mainChannels || w.sideChainChannels != staged.sideChainChannels;

    staged.mainChannels = w.mainChannels;
    staged.sideChainChannels = w.sideChainChannels;
    staged.sampleRate = w.sampleRate;
    staged.engineRate = w.engineRate;
    return true;
}

bool RuntimeBuilder::setUpOversampler()
{
    const auto& w = workingState;

    if (w.oversamplingExponent < 1)
    {
        staged.oversampler = nullptr;
    }
    else
    {
        const int channels = w.mainChannels + w.sideChainChannels;
        const bool fits = oversampler != nullptr && oversampler->getBlockCapacity() >= w.blockCapacity
                       && oversampler->getMaxExponent() >= w.oversamplingExponent && oversampler->getChannelCapacity() >= channels;

        if (! fits)
        {
            const bool liveUsesIt = live.oversamplingExponent != 0 && live.oversampler != nullptr;

            if (liveUsesIt && ! takeLiveGraphOutOfUse())
                return askForSilence();

            if (oversampler == nullptr)
                oversampler = std::make_unique<Oversampler>();

            // It only ever grows, so that a later build with less need keeps it as it is.
            oversampler->prepare (std::max (channels, oversampler->getChannelCapacity()),
                                  std::max (w.blockCapacity, oversampler->getBlockCapacity()),
                                  std::max (w.oversamplingExponent, oversampler->getMaxExponent()));
        }

        staged.oversampler = oversampler.get();
    }

    setOversamplingLatency (w);
    staged.blockCapacity = w.blockCapacity;
    staged.oversamplingExponent = w.oversamplingExponent;
    staged.oversamplingFactor = w.oversamplingFactor;
    return true;
}

void RuntimeBuilder::setOversamplingLatency (const RuntimeState& state)
{
    // The interpolator delays by 32 host-rate samples.
    const double filterLatency = state.oversamplingExponent < 1 ? 0.0 : 32.0 * state.oversamplingFactor;
    setInputBusLatency (state.stereoInBus, filterLatency);
    setInputBusLatency (state.sideChainInBus, filterLatency);
}

bool RuntimeBuilder::makeRoomForTakeOver()
{
    // The take-over copies the staged state into the live one on the audio thread; a graph larger
    // than the live state's room would allocate there (and free the old arrays there). The room
    // only grows, in silence, since the audio thread reads the live state while it plays.
    if (live.hasRoomFor (staged))
        return true;

    if (! takeLiveGraphOutOfUse())
        return askForSilence();

    live.reserveRoomFor (staged);
    return true;
}

bool RuntimeBuilder::registerUnits()
{
    // Units report their latency from their live parameters, which the document's writers change
    // under the write lock.
    bool registered = false;
    {
        const DocumentReadScope reading (*this);
        if (! reading.entered)
            return false;

        registered = record.registerUnits (workingState, staged);
    }

    if (! registered)
        return false;

    // While silenced, units that left the document lose their runtime units here; otherwise they
    // keep them until the document lets go of them.
    if (! record.removedUnits.empty() && takeLiveGraphOutOfUse())
        for (auto* unit : record.removedUnits)
            unit->resizeRuntimeInstances (0);

    record.unitsChanged |= ! record.addedUnits.empty() || ! record.removedUnits.empty();

    staged.devices = workingState.devices;
    staged.modulationSources = workingState.modulationSources;
    staged.modulationAssignments = workingState.modulationAssignments;
    record.addedUnits.clear();
    record.removedUnits.clear();
    return true;
}
} // namespace tarvex
