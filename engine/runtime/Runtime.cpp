#include "Runtime.h"

#include "OfflineWait.h"
#include "datamodel/TarvexDataModel.h"

#include <bit>
#include <cmath>

namespace tarvex
{
namespace
{
    // A lock that is waited for only where waiting is allowed; otherwise it is only tried.
    class OptionalWaitLock
    {
    public:
        OptionalWaitLock (juce::CriticalSection& lockToTake, bool mayWait) noexcept
            : lock (lockToTake),
              locked (mayWait ? (lockToTake.enter(), true) : lockToTake.tryEnter())
        {
        }

        ~OptionalWaitLock()
        {
            if (locked)
                lock.exit();
        }

        OptionalWaitLock (const OptionalWaitLock&) = delete;
        OptionalWaitLock& operator= (const OptionalWaitLock&) = delete;

        explicit operator bool() const noexcept { return locked; }

    private:
        juce::CriticalSection& lock;
        const bool locked;
    };

    int nextPowerOfTwo (int samples) noexcept
    {
        return (int) std::bit_ceil ((unsigned int) std::max (1, samples));
    }
} // namespace

Runtime::Runtime (TarvexDataModel& doc, int numVoices)
    : document (doc),
      maxVoices (numVoices),
      liveState (numVoices),
      stagedState (numVoices),
      requestedState (numVoices),
      processor (doc, liveState),
      builder (std::make_unique<RuntimeBuilder> (doc, stagedState, liveState, numVoices))
{
    {
        const juce::ScopedLock sl (builder->getLock());
        buses.assignTo (requestedState);
    }

    enterSilence();
    document.addInvalidationListener (this);
    builder->addUpdateListener (this);
}

Runtime::~Runtime()
{
    stopOfflineWaits();
    document.removeInvalidationListener (this);
    builder->removeUpdateListener (this);

    // Stops and joins the builder thread before anything it uses goes.
    builder.reset();
    updateListeners.clear();
}

//==============================================================================
void Runtime::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, double bpm, bool isPlaying, double ppqPosition)
{
    const bool offline = nonRealtime.load();
    const OptionalWaitLock blockLock (runtimeLock, offline);

    // A prepare or release holds the runtime: this block stays silent.
    if (! blockLock)
    {
        buffer.clear();
        return;
    }

    const int numSamples = buffer.getNumSamples();

    if (numSamples > requestedState.blockCapacity)
        growBlockCapacity (numSamples, offline);

    const bool silent = processor.isSilent() || builder->silenced.load() || resetPending.load();
    document.engineSilenced = silent;

    auto& context = processor.getContext();

    if (document.commitChanges (offline))
    {
        context.hostValues = document.hostValues;

        if (document.resetAfterReload)
            resetPending.exchange (true);
    }

    if (! document.getEnable().committedValue)
    {
        context.hostValues.dryGain = 1.0f;
        context.hostValues.wetGain = 0.0f;
    }

    if (! builder->silenced.load() && builder->needsSilence.load())
    {
        if (silent || offline)
            enterSilence();
        else if (! processor.isSilent())
            fadeOutRequested.exchange (true);
    }

    if (offline)
        swapInBuild (true);

    if (builder->buildReady.load())
    {
        if (silent)
            swapInBuild (offline);
        else
            fadeOutRequested.exchange (true);
    }

    if (builder->silenced.load())
    {
        buffer.clear();
        return;
    }

    liveState.muteRequest = document.gatePending || fadeOutRequested.load() || latencyReportPending.load();

    if (resetPending.exchange (false))
        processor.reset();

    if (! processor.processBlock (buffer, offline, midi, bpm, isPlaying, ppqPosition))
        growBlockCapacity (numSamples, offline);
}

void Runtime::growBlockCapacity (int numSamples, bool mayWait)
{
    enterSilence();

    // In real time a busy builder lock leaves the request to the next block, which is silent too.
    if (const OptionalWaitLock builderLock (builder->getLock(), mayWait); builderLock)
    {
        requestedState.blockCapacity = std::max (requestedState.blockCapacity, nextPowerOfTwo (numSamples));
        requestRebuild();
    }
}

//==============================================================================
void Runtime::prepare (double sampleRate, int blockSize, int mainChannels, int sideChainChannels, bool shouldBeNonRealtime)
{
    stopOfflineWaits (false);
    setNonRealtime (shouldBeNonRealtime);
    // The runtime may have been made before the message manager.
    reportSignal.startPolling();
    builder->startMessageThreadPolling();

    const juce::ScopedLock sl (runtimeLock);
    int workingCapacity = 0;

    {
        const juce::ScopedLock bl (builder->getLock());
        bool rebuild = false;

        if (mainChannels != requestedState.mainChannels || sideChainChannels != requestedState.sideChainChannels)
        {
            enterSilence();
            requestedState.mainChannels = mainChannels;
            requestedState.sideChainChannels = sideChainChannels;
            rebuild = true;
        }

        if (sampleRate != requestedState.sampleRate || blockSize > requestedState.blockCapacity)
        {
            enterSilence();
            requestedState.blockCapacity = nextPowerOfTwo (blockSize);
            requestedState.sampleRate = sampleRate;

            if (sampleRate > 0.0)
            {
                maxOversamplingExponent = maxOversamplingExponentFor (sampleRate);
                setOversampling (wantedOversamplingExponent);
            }

            rebuild = true;
        }

        if (rebuild || lastBuildFailed())
            requestRebuild();

        const int largestExponent = std::min (maxOversamplingExponent, document.getOversampling().getMaxValue());
        workingCapacity = requestedState.blockCapacity << largestExponent;
    }

    // Room for the longest working block any build at this rate may run, made while no block runs.
    processor.getContext().reserveAuditionCapacity (workingCapacity);

    prepared.exchange (true);
    swapInBuild (true);
}

void Runtime::release()
{
    // Before the lock, which a block waiting offline holds: the wait ends, and with it the block.
    stopOfflineWaits();
    const juce::ScopedLock sl (runtimeLock);
    prepared.exchange (false);

    // The live graph stays built, so that a prepare with the same settings resumes without a rebuild.
    if (! builder->silenced.load())
    {
        document.engineSilenced = true;
        builder->silenced.exchange (true);
    }
}

bool Runtime::requestFailedBuildAgain()
{
    const juce::ScopedLock bl (builder->getLock());
    if (! lastBuildFailed())
        return false;

    requestRebuild();
    return true;
}

bool Runtime::lastBuildFailed() const noexcept
{
    return builder->buildFailed.load() && ! builder->buildRequested.load() && ! builder->buildRunning.load();
}

bool Runtime::attachProbe (ModSourceProbe& probe)
{
    const juce::ScopedLock sl (runtimeLock);
    return processor.attachProbe (probe);
}

void Runtime::detachProbes()
{
    const juce::ScopedLock sl (runtimeLock);
    processor.detachProbes();
}

void Runtime::requestReset() noexcept
{
    resetPending.exchange (true);
}

void Runtime::setNonRealtime (bool shouldBeNonRealtime) noexcept
{
    if (nonRealtime.exchange (shouldBeNonRealtime) != shouldBeNonRealtime)
        resetPending.exchange (true);
}

void Runtime::enterSilence()
{
    if (builder->silenced.load())
        return;

    document.engineSilenced = true;
    liveState.builtOk = false;
    builder->silenced.exchange (true);
}

//==============================================================================
bool Runtime::swapInBuild (bool mayWait)
{
    // Offline, a build that was asked for is waited for, in silence so that it may change
    // whatever the live graph uses.
    const bool offline = nonRealtime.load();
    const bool waitForBuild = offline && (builder->buildRequested.load() || builder->buildRunning.load());
    const bool silencedForWait = waitForBuild && ! builder->silenced.exchange (true);

    if (waitForBuild)
        waitForOfflineBuild();

    bool tookOver = false;

    {
        const OptionalWaitLock builderLock (builder->getLock(), mayWait || offline);

        if (! builderLock)
            return false;

        // Back under the lock: a build that saw the silence has marked the live graph before
        // touching it, and a build that comes later sees the silence gone.
        if (silencedForWait)
            builder->silenced.exchange (false);

        tookOver = builder->takeOverBuild();

        if (tookOver)
        {
            takeOvers.fetch_add (1, std::memory_order_relaxed);
            processor.followLiveRates();

            if (liveState.needsReset.exchange (false) || offline)
                resetPending.exchange (true);
        }

        // Never play a live graph a build has taken out of use.
        if (! liveState.builtOk && ! builder->silenced.load())
            enterSilence();

        leaveSilenceIfSettled();
    }

    if (tookOver)
        setLatency (BuildRecord::roundToSamples (liveState.hostLatency), liveState.request);

    return tookOver;
}

void Runtime::waitForOfflineBuild()
{
    // A build always ends, reported or failed, unless its structure pass keeps waiting for the
    // message thread (which may be this very thread) or requests never stop coming; the limit is
    // for those. A builder that is stopping reports nothing more.
    const auto& b = *builder;
    processor.getContext().waitOffline ([&b] { return b.isStopping() || ! (b.buildRequested.load() || b.buildRunning.load()); });
}

void Runtime::stopOfflineWaits (bool stop)
{
    processor.getContext().offlineWaitsStopped.store (stop, std::memory_order_release);
    if (stop)
        OfflineWait::notify();
}

void Runtime::leaveSilenceIfSettled()
{
    const auto& live = liveState;
    const auto& wanted = requestedState;

    const bool settled = live.builtOk.load() && prepared.load() && live.sampleRate == wanted.sampleRate
                      && live.engineRate == wanted.engineRate && live.mainChannels == wanted.mainChannels
                      && live.sideChainChannels == wanted.sideChainChannels && live.blockCapacity >= wanted.blockCapacity
                      && ! builder->needsSilence.load();

    if (! settled)
        return;

    if (builder->leaveSilence())
        resetPending.exchange (true);

    fadeOutRequested.exchange (false);
}

//==============================================================================
void Runtime::invalidated (const InvalidationRecord& record, bool structureChanged)
{
    bool rebuild = structureChanged;
    const juce::ScopedLock bl (builder->getLock());

    for (const int channel : record.channels)
    {
        switch (channel)
        {
            case InvalidationChannel::graph:
            case InvalidationChannel::modSourceContainer:
            case InvalidationChannel::devicesContainer:
            case InvalidationChannel::modAssignmentsContainer:
            case InvalidationChannel::latency:
                rebuild = true;
                break;

            case InvalidationChannel::latencyCompensation:
            {
                const auto [mode, ms] = latencyCompensationOf (document);

                // Only the manual mode uses the time.
                if (mode != requestedState.latencyCompensationMode || (mode == 1 && ms != requestedState.latencyCompensationMs))
                {
                    requestedState.latencyCompensationMode = mode;
                    requestedState.latencyCompensationMs = ms;
                    rebuild = true;
                }
                break;
            }

            case InvalidationChannel::oversampling:
                wantedOversamplingExponent = document.getOversampling().getLiveValue();
                rebuild = setOversampling (wantedOversamplingExponent) || rebuild;
                break;

            case InvalidationChannel::voicing:
            {
                const auto [voices, polyphonic] = voicingOf (document, maxVoices);

                if (voices != requestedState.voices || polyphonic != requestedState.polyphonic)
                {
                    requestedState.voices = voices;
                    requestedState.polyphonic = polyphonic;
                    rebuild = true;
                }
                break;
            }

            default:
                break;
        }
    }

    if (rebuild)
        requestRebuild();
}

void Runtime::requestRebuild()
{
    // Numbered also before the first prepare, so that the first graph counts as built after
    // whatever changed until then.
    requestedState.request = lastRequest.load() + 1;
    if (requestedState.request == 0)
        requestedState.request = 1; // 0 stands for no graph
    lastRequest.store (requestedState.request);

    if (requestedState.sampleRate == 0.0)
        return;

    builder->requestBuild (requestedState);
}

bool Runtime::setOversampling (int exponent)
{
    exponent = juce::jlimit (0, maxOversamplingExponent, exponent);
    const double engineRate = engineRateFor (requestedState.sampleRate, exponent);

    if (exponent == requestedState.oversamplingExponent && engineRate == requestedState.engineRate)
        return false;

    requestedState.oversamplingExponent = exponent;
    requestedState.oversamplingFactor = 1 << exponent;
    requestedState.engineRate = engineRate;
    return true;
}

int Runtime::maxOversamplingExponentFor (double sampleRate) noexcept
{
    // Rates above 384 kHz run without oversampling.
    return std::max (0, (int) std::floor (std::log2 (maxEngineRate / sampleRate)));
}

double Runtime::engineRateFor (double sampleRate, int exponent) noexcept
{
    // A fractional host rate is truncated first, so that the engine rate is a whole number.
    return (1 << exponent) * std::trunc (sampleRate);
}

Runtime::LatencyCompensation Runtime::latencyCompensationOf (const TarvexDataModel& doc)
{
    return { juce::jlimit (0, 2, doc.getLatencyCompensation().getLiveValue()), doc.getManualLatency().getLiveValue() };
}

Runtime::Voicing Runtime::voicingOf (const TarvexDataModel& doc, int maxVoices)
{
    auto& control = doc.getControl();
    const bool polyphonic = control.getVoicingMode().getLiveValue() == DataModelSynthControl::poly;
    return { polyphonic ? juce::jlimit (1, maxVoices, control.getPolyphony().getLiveValue()) : 1, polyphonic };
}

void Runtime::copyRequestedState (RuntimeState& destination) const
{
    const juce::ScopedLock bl (builder->getLock());
    destination = requestedState;
}

//==============================================================================
void Runtime::buildFinished (bool ok, bool, int latencySamples)
{
    // With nothing playing there is no take-over to wait for: the graph about to play is this one,
    // whether or not its latency is new.
    if (ok && (builder->silenced.load() || nonRealtime.load()))
        setLatency (latencySamples, stagedState.request);
}

void Runtime::buildFailed (std::uint32_t request)
{
    // Nothing will be built for the request (until another one): the graph playing plays on.
    lastUnbuilt.store (request);
    reportSignal.signal();
}

GraphLatency Runtime::getGraphLatency() const noexcept
{
    const auto both = graphLatency.load();
    return { static_cast<int> (static_cast<std::uint32_t> (both)), static_cast<std::uint32_t> (both >> 32) };
}

void Runtime::setLatency (int samples, std::uint32_t request)
{
    // Compared with the latency waiting for delivery, so that a change back before delivery is
    // not lost; the exchange orders concurrent writers.
    const auto both = (static_cast<std::uint64_t> (request) << 32) | static_cast<std::uint32_t> (samples);
    const bool changed = static_cast<int> (static_cast<std::uint32_t> (graphLatency.exchange (both))) != samples;

    if (changed)
        latencyReportPending.exchange (true);

    // On the message thread the report is delivered now, also when the builder thread has already
    // asked for the same one: an offline prepare then returns with the host told the latency of
    // the graph it took over, whether or not the message loop has run meanwhile. Every graph is
    // reported, changed latency or not, so that a listener waiting for the graph of a request
    // hears of it.
    if (juce::MessageManager::existsAndIsCurrentThread())
        deliverReports();
    else
        reportSignal.signal();
}

void Runtime::deliverReports()
{
    // Cleared before the values are read: a change arriving meanwhile raises it again.
    latencyReportPending.exchange (false);
    const auto report = getBuildReport();

    if (report.playing.samples != reportedLatency.exchange (report.playing.samples))
        for (int i = updateListeners.size(); --i >= 0;)
            updateListeners.getUnchecked (i)->latencyChanged (report.playing.samples);

    for (int i = updateListeners.size(); --i >= 0;)
        updateListeners.getUnchecked (i)->buildsReported (report);
}

void Runtime::addUpdateListener (RuntimeStateUpdateListener* listener)
{
    updateListeners.addIfNotAlreadyThere (listener);
}

void Runtime::removeUpdateListener (RuntimeStateUpdateListener* listener)
{
    updateListeners.removeFirstMatchingValue (listener);
}
} // namespace tarvex
