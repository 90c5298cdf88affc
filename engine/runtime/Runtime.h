#pragma once

#include "GraphLatency.h"
#include "MessageThreadSignal.h"
#include "RuntimeBuilder.h"
#include "RuntimeBusUnits.h"
#include "RuntimeProcessor.h"
#include "RuntimeState.h"
#include "datamodel/DataModelRoot.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace tarvex
{
class ModSourceProbe;
class TarvexDataModel;

// The engine runtime of one document: where the audio thread, the builder thread, the threads that
// change the document and the message thread meet. It owns the live, staged and requested runtime
// states, the engine processor, the builder and the fixed buses. Document changes become requested
// settings and rebuild requests; finished builds are taken over on the audio thread by copying the
// staged state into the live one, behind a fade in real-time mode, at once offline; changes the live
// graph cannot survive are made in silence; latency changes reach the listeners on the message
// thread before the output fades back in, and with them what became of each build (BuildReport).
//
// Locks, always in this order: the runtime lock (a whole block, prepare, release), then the
// builder lock (short sections). In real-time mode the audio thread only ever tries either lock and
// the document's read lock; when one is busy it plays silence or retries at the next block.
class Runtime : public DataModelRoot::InvalidationListener,
                public RuntimeBuilder::BuildThreadUpdateListener
{
public:
    class RuntimeStateUpdateListener
    {
    public:
        virtual ~RuntimeStateUpdateListener() = default;

        // Message thread: the host-rate latency of the graph now playing (or about to play).
        virtual void latencyChanged (int latencySamples) = 0;

        // Message thread, after every take-over and every build that ended without a graph;
        // after latencyChanged when both come.
        virtual void buildsReported (const BuildReport&) {}
    };

    // The highest engine rate oversampling may reach.
    static constexpr double maxEngineRate = 384000.0;

    // Silent until prepared and a first build has been taken over. Starts the builder thread.
    Runtime (TarvexDataModel& document, int maxVoices);
    ~Runtime() override;

    //==============================================================================
    // Audio thread, once per block.
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, double bpm, bool isPlaying, double ppqPosition);

    // The host's prepare: new channel counts, a new rate or a block above the capacity silence the
    // engine and request a rebuild; then a finished build (or the graph kept through a release) is
    // taken over. Offline waits wait again from here on.
    void prepare (double sampleRate, int blockSize, int mainChannels, int sideChainChannels, bool nonRealtime);

    // The host's release: silent until the next prepare. The live graph is kept, so that a prepare
    // with unchanged settings resumes without a rebuild. Any thread: an offline wait of a block in
    // work ends first (so does the block), and none waits until the next prepare.
    void release();

    // Ends the engine's offline waits, now and until the next prepare (or a call with false); any
    // thread. Destruction and release do it first.
    void stopOfflineWaits (bool stop = true);

    // Asks again for a build of the requested settings when the last one ended without a graph
    // (an allocation refused on the builder thread, or its settings refused) and no other is asked
    // for or under way, so that what plays follows the settings once they can be built. Returns
    // whether it asked. Any thread but the audio thread; a prepare does it itself.
    bool requestFailedBuildAgain();

    // The engine processor is reset before the next block.
    void requestReset() noexcept;
    void setNonRealtime (bool shouldBeNonRealtime) noexcept;

    // Under the runtime lock, so never during a block: see RuntimeProcessor::attachProbe.
    bool attachProbe (ModSourceProbe& probe);
    void detachProbes();

    void addUpdateListener (RuntimeStateUpdateListener* listener);
    void removeUpdateListener (RuntimeStateUpdateListener* listener);

    //==============================================================================
    // The thread that closes an outermost change scope, under the document's write lock.
    void invalidated (const InvalidationRecord& record, bool structureChanged) override;

    // Builder thread, under the builder lock.
    void buildFinished (bool ok, bool latencyChanged, int latencySamples) override;
    void buildFailed (std::uint32_t request) override;

    //==============================================================================
    // The settings a document asks of its graph, as the requested state carries them; also for
    // a latency worked out without a build (measureDocumentLatency).

    // The highest oversampling exponent a host rate allows: floor(log2(384 kHz / rate)), 0 above.
    static int maxOversamplingExponentFor (double sampleRate) noexcept;
    // The engine rate of a host rate (truncated to whole hertz) oversampled by 2^exponent.
    static double engineRateFor (double sampleRate, int exponent) noexcept;

    struct LatencyCompensation
    {
        int mode = 0; // 0 none, 1 manual, 2 automatic
        double ms = 0.0;
    };
    static LatencyCompensation latencyCompensationOf (const TarvexDataModel& document);

    struct Voicing
    {
        int voices = 1;
        bool polyphonic = false;
    };
    static Voicing voicingOf (const TarvexDataModel& document, int maxVoices);

    //==============================================================================
    // For observers and tests.

    // The settings the next build will use, copied under the builder lock.
    void copyRequestedState (RuntimeState& destination) const;

    int getMaxOversamplingExponent() const noexcept { return maxOversamplingExponent; }
    int getReportedLatency() const noexcept { return reportedLatency; }
    // The latency of the graph now playing (or about to), whether or not its report has reached
    // the listeners yet.
    int getLatency() const noexcept { return getGraphLatency().samples; }
    bool isLatencyReportPending() const noexcept { return latencyReportPending.load(); }

    // Rebuild requests are numbered in the order they are made, from 1. Any thread: the number of
    // the last one, so that a graph built for it or a later one holds every change that had asked
    // for a rebuild by then.
    std::uint32_t getLastRequest() const noexcept { return lastRequest.load(); }

    // The latency of the graph now playing (or about to), and the request it was built for; 0
    // before the first build. Any thread, read as one.
    GraphLatency getGraphLatency() const noexcept;

    // The graph playing now and the last request whose build ended without one. Any thread.
    BuildReport getBuildReport() const noexcept { return { getGraphLatency(), lastUnbuilt.load() }; }

    // How many builds have been taken over; for observers that time blocks against it.
    int getNumTakeOvers() const noexcept { return takeOvers.load (std::memory_order_relaxed); }

    // Audio thread (or while no block runs).
    const RuntimeState& getLiveState() const noexcept { return liveState; }
    RuntimeProcessor& getProcessor() noexcept { return processor; }
    RuntimeBuilder& getBuilder() noexcept { return *builder; }

private:
    // Callers hold the builder lock: the requested state is only ever written and copied under it.
    void requestRebuild();
    bool setOversampling (int exponent);
    bool lastBuildFailed() const noexcept;

    // Takes a finished build over and leaves silence when the live graph fits the requested
    // settings. mayWait: the builder lock may be waited for (offline, or outside the audio thread).
    bool swapInBuild (bool mayWait);
    void waitForOfflineBuild();
    void leaveSilenceIfSettled();
    void enterSilence();

    // A block longer than the built capacity: silence and a rebuild for the next power of two.
    void growBlockCapacity (int numSamples, bool mayWait);

    // Publishes the latency of the graph taken over (or about to be) and has the message thread
    // report it.
    void setLatency (int samples, std::uint32_t request);
    void deliverReports();

    TarvexDataModel& document;
    const int maxVoices;

    RuntimeState liveState, stagedState, requestedState;
    RuntimeProcessor processor;
    std::unique_ptr<RuntimeBuilder> builder;
    RuntimeBusUnits buses;

    juce::CriticalSection runtimeLock;
    juce::Array<RuntimeStateUpdateListener*> updateListeners;

    int maxOversamplingExponent = 2;
    int wantedOversamplingExponent = 0; // as the document asks, before the cap of the host rate

    std::atomic<bool> resetPending { true };
    std::atomic<bool> fadeOutRequested { false };
    std::atomic<bool> latencyReportPending { false };
    std::atomic<bool> nonRealtime { false };
    std::atomic<bool> prepared { false };

    std::atomic<int> reportedLatency { 0 };
    std::atomic<int> takeOvers { 0 };
    std::atomic<std::uint32_t> lastRequest { 0 };
    // The graph's latency (low half) and its request (high half), so that no reader pairs one
    // graph's latency with another's request.
    std::atomic<std::uint64_t> graphLatency { 0 };
    std::atomic<std::uint32_t> lastUnbuilt { 0 };

    // The audio and builder threads reach the update listeners through this.
    MessageThreadSignal reportSignal { [this] { deliverReports(); } };

    JUCE_DECLARE_NON_COPYABLE (Runtime)
};
} // namespace tarvex
