#pragma once

#include "BuildRecord.h"
#include "CommandListBuilder.h"
#include "GraphCompiler.h"
#include "JoinableThread.h"
#include "MessageThreadSignal.h"
#include "RuntimeState.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace tarvex
{
class Oversampler;
class TarvexDataModel;

// Turns the current document into a runnable graph without ever blocking the audio thread. Its
// "Tarvex Builder Thread" copies the latest request, commits the document's structure, collects
// the units, sets up the oversampler, gives every unit its runtime instances, compiles the grid,
// sizes the history rings, prepares the units and generates the command lists into the runtime's
// staged state, restarting whenever a newer request arrives. The runtime takes the result over on
// the audio thread (takeOverBuild).
//
// Whatever the live graph is still running is changed only while the runtime is silenced: a stage
// that needs that sets needsSilence and fails, and the build is retried every millisecond until
// the runtime grants silence or a newer request arrives. Before a build first changes such a
// thing, it marks the live state unusable under the builder lock, so the runtime cannot leave
// silence with a graph whose units were dropped or prepared again (leaveSilence).
class RuntimeBuilder
{
public:
    class BuildThreadUpdateListener
    {
    public:
        virtual ~BuildThreadUpdateListener() = default;

        // Builder thread, under the builder lock: a build succeeded; latencySamples is its host
        // latency rounded to whole host-rate samples.
        virtual void buildFinished (bool ok, bool latencyChanged, int latencySamples) = 0;
        // Likewise: the build for this request ended without a graph (its settings refused, a
        // stage failed, an allocation refused).
        virtual void buildFailed (std::uint32_t /*request*/) {}
    };

    // How long a build whose structure pass was put off waits before it tries again.
    static constexpr int structureRetryMs = 5;

    // How often the message thread looks for units a take-over has retired.
    static constexpr int retireReleaseIntervalMs = 20;

    // No graph is built below this host rate.
    static constexpr double minimumSampleRate = 44100.0;

    // The history rings of all runtime units together, and each ring, hold at most this many
    // samples (60 s at 384 kHz).
    static constexpr std::int64_t maxHistorySamples = 23040000;

    // How many times the message thread has let go of retired units; for observers that time
    // blocks against it.
    int getNumRetireReleases() const noexcept { return retireReleases.load (std::memory_order_relaxed); }

    // Starts the builder thread. The runtime owns the staged and live states; the live state's
    // context and voice contexts are set by the engine processor before the first build.
    RuntimeBuilder (TarvexDataModel& document, RuntimeState& stagedState, RuntimeState& liveState, int maxVoices);

    // Stops the thread.
    ~RuntimeBuilder();

    // Wakes the thread and waits for it to finish the stage it is in; it is never killed. No build
    // starts or is reported after it.
    void stop();

    //==============================================================================
    // Runtime side.

    // Any thread: a build of these settings (the runtime's requested state, with its bus units)
    // restarts any build in progress. With wait false (the audio thread) it gives up, returning
    // false, when the builder lock is busy; the caller asks again later.
    bool requestBuild (const RuntimeState& requested, bool wait = true);

    // Audio thread: when a finished build is waiting, hands the live state's references to the
    // retire list (released later on the message thread), copies the staged state into the live
    // state, and clears needsSilence and the build flags. Returns whether it took a build over;
    // it only tries the builder lock, so a busy lock puts the take-over off to a later block.
    bool takeOverBuild();

    // Audio thread: clears `silenced`, unless a build has started changing what the live graph
    // uses (or the live state holds no complete build). Returns whether it cleared the flag. The
    // test and the change happen under the builder lock (tried, like the take-over), where a
    // build marks the live state before it changes anything the live graph uses.
    bool leaveSilence();

    // Starts the message-thread poll that lets retired units go, when it could not start at
    // construction for want of a message manager.
    void startMessageThreadPolling() { retiredSignal.startPolling(); }

    void addUpdateListener (BuildThreadUpdateListener* listener);
    void removeUpdateListener (BuildThreadUpdateListener* listener);

    // The units a build of the document's committed lists would run (general sources after the
    // Macro, MIDI and AR ones, then the devices) and its assignments, into the state's lists.
    static void collectCommittedUnits (const TarvexDataModel& document, RuntimeState& state);

    // The delay of the oversampling filters, as the state's input buses carry it.
    static void setOversamplingLatency (const RuntimeState& state);

    // Held for the request copy, the report, the take-over and the retire release.
    juce::CriticalSection& getLock() noexcept { return lock; }

    // True from the exit request on: no build will be reported any more.
    bool isStopping() const { return thread.threadShouldExit(); }

    // For tests: while held, the builder thread waits before it starts a requested build (an
    // exit request ends the wait), so that a test can keep a build from finishing for as long as
    // it needs.
    void holdBuildsForTests (bool shouldHold);

    // Single-byte flags shared with the runtime, changed by atomic exchange.
    std::atomic<bool> silenced { false };      // the runtime's output is silent; set and cleared by the runtime
    std::atomic<bool> buildFailed { false };   // the last reported build failed; cleared by each request
    std::atomic<bool> buildRequested { false };
    std::atomic<bool> buildRunning { false };  // a build started and is not yet reported
    std::atomic<bool> buildReady { false };    // the staged state holds a build not yet taken over
    std::atomic<bool> needsSilence { false };  // a stage waits for silence; cleared at take-over

    //==============================================================================
    // For inspection while no build runs (after a report).
    const BuildRecord& getBuildRecord() const noexcept { return record; }
    const Oversampler* getOversampler() const noexcept { return oversampler.get(); }

private:
    class BuilderThread final : public JoinableThread
    {
    public:
        explicit BuilderThread (RuntimeBuilder& owner) : JoinableThread ("Tarvex Builder Thread"), builder (owner) {}

    private:
        void run() override { builder.run(); }

        RuntimeBuilder& builder;
    };

    enum class Attempt
    {
        built,
        failed,
        waitingForSilence,
        restarted,
        exiting
    };

    void run();
    // Starts the build when asked, then attempts it; an allocation that fails fails the build.
    Attempt startAndAttempt (bool start);
    bool startBuild();
    Attempt attemptBuild();
    void report (bool ok);
    void releaseRetired();

    bool shouldExit() const { return thread.threadShouldExit(); }
    void waitWhileHeld();

    // A stage that cannot go on while the live graph plays.
    bool askForSilence();

    // Before a stage changes what the live graph may use: allowed only while silenced, and marks
    // the live state unusable first. False (asking nothing) when the runtime is not silenced.
    bool takeLiveGraphOutOfUse();

    // Waits for the document's read lock, polling so that an exit request ends the wait; false
    // (not holding it) on exit.
    bool enterDocumentReadLock();

    // Holds the document's read lock, when entered, until the scope ends, also by an exception.
    struct DocumentReadScope
    {
        explicit DocumentReadScope (RuntimeBuilder& builder);
        ~DocumentReadScope();
        DocumentReadScope (const DocumentReadScope&) = delete;
        DocumentReadScope& operator= (const DocumentReadScope&) = delete;

        juce::ReadWriteLock& lock;
        const bool entered;
    };

    // The stages, in build order.
    bool collectUnits();
    bool checkSettings();
    bool setUpOversampler();
    bool registerUnits();
    bool assignVoiceInstances();
    bool compileGraph() { return graphCompiler.compileGraph(); }
    bool allocateBuffers();
    bool prepareUnits();
    bool buildCommandLists() { return commandListBuilder.build(); }
    bool makeRoomForTakeOver();

    // Ring sizing, planned as a whole against the memory cap before anything is allocated.
    bool historyRingsFitTheCap (bool keepContents) const;
    bool historyRingsMustChange() const;
    bool resizeEventRings (int maxDelay);

    TarvexDataModel& document;
    RuntimeState& staged;
    RuntimeState& live;

    juce::CriticalSection lock;
    RuntimeState requestState, workingState, retireState;
    std::atomic<int> retireReleases { 0 };
    BuildRecord record;
    std::unique_ptr<Oversampler> oversampler;

    juce::WaitableEvent wakeEvent;
    std::atomic<bool> held { false };
    juce::WaitableEvent releaseEvent;
    bool silenceAsked = false;

    GraphCompiler graphCompiler { workingState, staged, record };
    CommandListBuilder commandListBuilder { workingState, staged, record };
    juce::Array<BuildThreadUpdateListener*> updateListeners;

    // Raised by each take-over on the audio thread; the message thread then lets the retired
    // units go.
    MessageThreadSignal retiredSignal { [this] { releaseRetired(); }, retireReleaseIntervalMs };

    BuilderThread thread { *this };

    JUCE_DECLARE_NON_COPYABLE (RuntimeBuilder)
};
} // namespace tarvex
