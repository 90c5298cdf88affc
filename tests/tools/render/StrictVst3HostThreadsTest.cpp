// The built module under hosts that keep the VST3 threading rules strictly (DirectVst3Host's
// behaviours): restarts handed to the host's UI thread and waited for, a host lock held across the
// plug-in's removal that restartComponent takes, edits echoed back at the host's own resolution,
// values set from a thread that is not the UI thread. In each, every call into the plug-in returns
// within the host's bound, however the plug-in is taken down and while a restart of its own is
// still unanswered; no edit reaches the host off its UI thread or outside a gesture, and no echo
// comes back. And under hosts as rude as real ones: answers that hold the controller, handlers
// freed at their take-back, unloads without ModuleExit.

#include "DirectVst3Host.h"
#include "support/EnvironmentValue.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <thread>

namespace quorvane::render
{
namespace
{
    using Behaviour = DirectVst3Host::Behaviour;
    using ReleaseOrder = DirectVst3Host::ReleaseOrder;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int linearPhaseLatency = 2304; // "2-Band Nice" with linear-phase splitting at 48 kHz

    // A saved state in another mode ("2-Band Nice") with linear phase on and a saved latency that
    // is not the running one.
    constexpr int restoredLatency = 1234;

    Steinberg::IPtr<Steinberg::MemoryStream> restoredState (int savedLatency = restoredLatency)
    {
        return stateOf (R"(<Quorvane version="2" lts=")" + juce::String (savedLatency) + R"("><Internal>
                           <PARAM id="poperation" value="1"/><PARAM id="plinp" value="1"/></Internal></Quorvane>)");
    }

    // The private "poperation" of the component's saved state: the mode it plays.
    int savedMode (DirectVst3Host& host)
    {
        auto stream = host.saveState();
        const auto xml = juce::AudioProcessor::getXmlFromBinary (stream->getData(), (int) stream->getSize());
        if (xml == nullptr)
            return -1;
        if (const auto* internal = xml->getChildByName ("Internal"))
            for (const auto* param : internal->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == "poperation")
                    return param->getIntAttribute ("value", -1);
        return -1;
    }

    // Also records the longest call into the plug-in (the XML report's "longest_call_us_<n>", one
    // per host), which the VST3 rules want short on a host's threads.
    void expectNoFaults (const DirectVst3Host& host)
    {
        for (const auto& fault : host.faults())
            ADD_FAILURE() << fault;

        const auto [what, took] = host.longestCall();
        static int hostsSeen = 0;
        ::testing::Test::RecordProperty ("longest_call_us_" + std::to_string (++hostsSeen), std::to_string (took.count()) + " (" + what + ")");
    }

    // A host's way of taking plug-ins down, as the teardown tests try them.
    struct HostKind
    {
        const char* what;
        Behaviour behaviour;
        bool holdsLockAcrossRemoval;
        const char* name; // for a test's name
    };

    void PrintTo (const HostKind& kind, std::ostream* out) { *out << kind.name; }

    const HostKind strictHosts[] = {
        { "restartComponent takes the lock held across the removal", { true, false, true, false }, true, "LockHeldAcrossTheRemoval" },
        { "restarts handed to the UI thread, which removes without pumping", { true, true, false, false }, false, "RestartsOnTheUiThread" },
    };

    // On the host's UI thread, with the host's lock held across the work when the kind holds it.
    bool onUiThreadAsTheHostRemoves (DirectVst3Host& host, const HostKind& kind, const std::function<void()>& work)
    {
        return host.onUiThread ([&] { kind.holdsLockAcrossRemoval ? host.holdingHostLock (work) : work(); });
    }

    int threadsInProcess()
    {
        return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
    }

    // Whether the shared object is still mapped in this process.
    bool isLoaded (const juce::File& module)
    {
        auto* handle = ::dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr)
            ::dlclose (handle);
        return handle != nullptr;
    }

    Steinberg::Vst::ParamID idOf (DirectVst3Host& host, const char* title)
    {
        const auto info = host.findParameter (title);
        EXPECT_TRUE (info.has_value()) << title;
        return info.has_value() ? info->id : Steinberg::Vst::kNoParamId;
    }
} // namespace

// On the host's UI thread: a restore into another mode with linear phase, an offline set-up and
// setActive(true). The restore's restart reaches the host first, from the plug-in's message
// thread; a host that runs restarts on its UI thread makes that thread wait for the UI thread, which
// is in setActive. The offline start must not wait for the message thread, and returns with the
// restored mode's graph and latency; a host that takes restarts on any thread reads the same.
TEST (StrictVst3HostThreads, AnOfflineStartRightAfterARestoreReturnsWithTheRestoredModeAndLatency)
{
    const struct
    {
        const char* what;
        Behaviour behaviour;
    } hosts[] = {
        { "restarts handed to the UI thread", { true, true, false, false } },
        { "restarts taken on any thread", {} },
    };

    for (const auto& h : hosts)
    {
        SCOPED_TRACE (h.what);
        DirectVst3Host host (h.behaviour);
        ASSERT_TRUE (host.isLoaded()) << host.error;

        int latency = -1;
        ASSERT_TRUE (host.onUiThread ([&]
        {
            auto state = restoredState();
            EXPECT_TRUE (host.restoreState (*state));
            EXPECT_TRUE (host.setupProcessing (Steinberg::Vst::kOffline, sampleRate, blockSize));
            if (h.behaviour.restartsOnUiThread)
            {
                EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() > 0; })); // the message thread is in the host
            }
            EXPECT_TRUE (host.setActive (true));
            latency = host.latency();
        }));

        EXPECT_EQ (latency, linearPhaseLatency);
        EXPECT_TRUE (host.onUiThread ([&] { EXPECT_EQ (savedMode (host), 1); }));
        // The restarts the restore and the start asked for are answered once the UI thread is free;
        // the host reads the restored graph's latency.
        EXPECT_TRUE (host.waitForHost ([&host] { return host.latencyReadOnRestart() == linearPhaseLatency; }));
        EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() == 0; }));
        EXPECT_TRUE (host.onUiThread ([&] { host.setActive (false); }));
        expectNoFaults (host);
    }
}

// A restore whose saved latency differs makes the plug-in restart the host with the latency
// change; that restart may still be out, unanswered, while the host takes the plug-in down: a host
// that holds its graph lock across the whole removal and takes it in restartComponent, or one that
// hands restarts to the UI thread that is removing the plug-in and answers them only once it gets
// back to its queue. Neither disconnect, terminate nor release of either half (in either order),
// nor the factory's release, the module's exit or its unload may wait for that answer for good
// (the controller's letting go of the handler waits for it a quarter of a second at most). Each
// case loads the module again.
TEST (StrictVst3HostThreads, TakingThePlugInDownNeverWaitsForARestartTheHostHasNotAnswered)
{
    enum class Flow
    {
        renderThenClose, // restore, offline start, blocks, stop, then removal
        removeAfterARestore
    };

    for (const auto& kind : strictHosts)
        for (const auto order : { ReleaseOrder::controllerFirst, ReleaseOrder::componentFirst })
            for (const auto flow : { Flow::renderThenClose, Flow::removeAfterARestore })
            {
                SCOPED_TRACE (juce::String (kind.what) + (order == ReleaseOrder::controllerFirst ? ", controller released first" : ", component released first")
                              + (flow == Flow::renderThenClose ? ", rendered then closed" : ", removed after a restore"));
                DirectVst3Host host (kind.behaviour);
                ASSERT_TRUE (host.isLoaded()) << host.error;
                if (flow == Flow::removeAfterARestore)
                {
                    ASSERT_TRUE (host.onUiThread ([&]
                    {
                        EXPECT_TRUE (host.setupProcessing (Steinberg::Vst::kRealtime, sampleRate, blockSize));
                        EXPECT_TRUE (host.setActive (true));
                    }));
                }

                EXPECT_TRUE (onUiThreadAsTheHostRemoves (host, kind, [&]
                {
                    auto state = restoredState();
                    EXPECT_TRUE (host.restoreState (*state));
                    if (flow == Flow::renderThenClose)
                    {
                        EXPECT_TRUE (host.setupProcessing (Steinberg::Vst::kOffline, sampleRate, blockSize));
                        EXPECT_TRUE (host.setActive (true));
                        EXPECT_EQ (host.latency(), linearPhaseLatency);
                        EXPECT_TRUE (host.play (24));
                        EXPECT_TRUE (host.setActive (false));
                    }
                    EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() > 0; })); // out, unanswered

                    host.remove (0, order);
                    host.unloadModule();
                }));
                EXPECT_TRUE (host.waitForRestartsToLeave());
                expectNoFaults (host);
            }
}

// A plain host, as Ardour is, answers every restart on the thread that brings it, reading the
// controller back (every parameter, its value and its text), and takes the plug-in down right after
// a restore that changed its latency, without a thought for that restart: in Ardour's order (the
// handler taken back, the controller terminated and released, then the component) and in the other
// orders. It answers at once; once the removal has begun (inside the plug-in's wait); 400 ms after
// (past it); or only once the removal has returned, when it has released the controller it reads.
// No restart of the plug-in may still be inside the host, nor the handler held, once the host has
// taken the handler back within the plug-in's wait, nor may one begin after; however late the
// answer, it reads a live controller. Every eighth round restores a mode with linear phase at a
// rate set up (a graph built), the others only a saved latency. Meant for the sanitizers too: a
// read of a freed controller fails there at once; here freed memory is overwritten, so that such a
// read crashes or gets an answer no controller gives.
TEST (StrictVst3HostThreads, TakingThePlugInDownKeepsWhatAPlainHostsAnswerReadsHoweverLate)
{
    ::mallopt (M_PERTURB, 0xa5);
    const auto stressRuns = test::environmentValue ("QUORVANE_STRESS_RUNS", 8);
    const ReleaseOrder orders[] = { ReleaseOrder::controllerEndedFirst, ReleaseOrder::controllerFirst, ReleaseOrder::componentFirst };
    const struct
    {
        const char* what;
        bool onceRemovalBegins;
        std::chrono::milliseconds delay;
        bool onceRemoved;
        int rounds;
    } moments[] = {
        { "answers at once", false, {}, false, 25 * stressRuns },
        { "answers once the removal has begun", true, {}, false, 25 * stressRuns },
        { "answers 400 ms after the removal has begun", true, std::chrono::milliseconds (400), false, 3 * stressRuns / 4 },
        { "answers once the removal has returned", true, {}, true, 3 * stressRuns / 2 },
    };

    for (const auto& moment : moments)
    {
        SCOPED_TRACE (moment.what);
        Behaviour plain;
        plain.readsValuesInEveryRestart = plain.removesWhileAnswering = true;
        plain.answersOnceRemovalBegins = moment.onceRemovalBegins;
        plain.answerDelay = moment.delay;
        plain.answersOnceRemoved = moment.onceRemoved;
        DirectVst3Host host (plain);
        ASSERT_TRUE (host.isLoaded()) << host.error;

        for (int round = 0; round < std::max (moment.rounds, 3) && ! HasFailure(); ++round)
        {
            SCOPED_TRACE ("round " + juce::String (round));
            const auto index = round == 0 ? 0 : host.addInstance();
            const bool buildsAGraph = round % 8 == 0;
            if (buildsAGraph)
            {
                ASSERT_TRUE (host.setupProcessing (Steinberg::Vst::kRealtime, sampleRate, blockSize, index));
                ASSERT_TRUE (host.setActive (true, index));
            }

            EXPECT_TRUE (host.restoreState (*restoredState (restoredLatency + round), index));
            if (moment.onceRemovalBegins)
            {
                EXPECT_TRUE (host.waitForHost ([&] { return host.restartsInside (index) > 0; }));
            }
            if (buildsAGraph)
            {
                EXPECT_TRUE (host.setActive (false, index));
            }
            host.remove (index, orders[round % 3]);
        }

        EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() == 0; }));
        if (moment.onceRemoved)
        {
            EXPECT_TRUE (host.waitForHost ([&host] { return host.answersAfterRelease() > 0; })) << "no answer came after the release";
        }
        expectNoFaults (host);
    }
}

// A plain host ruder than the one above, in the ways real hosts are: its answer holds the
// controller, as smart pointers do (an interface asked for and let go of before it reads, or a
// reference taken across a reading), and reads on through the pointer it had; or its handler
// counts no references and is freed the moment its take-back returns, as Ardour's is, and it
// answers the dirty mark that comes before a restart as late as the restart. Each answers inside the plug-in's wait for it, or past it: once
// the take-back of its handler has returned (beside the rest of the removal), or once the removal
// has returned (after the host's last release). Whatever the answer holds, the controller goes
// once, after every hold is let go of; nothing of the plug-in's enters or touches a freed handler
// once its take-back has returned. Freed memory is overwritten, as above. One process per host, so
// that a crash in one hides nothing of the others.
struct RudeHost
{
    Behaviour::AnswerHold hold;
    bool freedHandlerAndDirtyMarks;
    const char* name; // for a test's name
};

void PrintTo (const RudeHost& host, std::ostream* out) { *out << host.name; }

class StrictVst3RudeHostThreads : public ::testing::TestWithParam<RudeHost>
{
};

TEST_P (StrictVst3RudeHostThreads, ALateAnswerAndAFreedHandlerAreSafeAfterTheTakeBack)
{
    ::mallopt (M_PERTURB, 0xa5);
    const auto& rude = GetParam();
    const ReleaseOrder orders[] = { ReleaseOrder::controllerEndedFirst, ReleaseOrder::controllerFirst, ReleaseOrder::componentFirst };
    const struct
    {
        const char* what;
        bool onceTakenBack, onceRemoved;
    } moments[] = {
        { "answers once the removal has begun (inside the plug-in's wait)", false, false },
        { "answers once the handler's take-back has returned (past it)", true, false },
        { "answers once the removal has returned (past it, after the release)", false, true },
    };
    const auto rounds = std::max (3, 3 * test::environmentValue ("QUORVANE_STRESS_RUNS", 8) / 8);

    for (const auto& moment : moments)
    {
        SCOPED_TRACE (moment.what);
        Behaviour behaviour;
        behaviour.readsValuesInEveryRestart = behaviour.removesWhileAnswering = behaviour.answersOnceRemovalBegins = true;
        behaviour.answersOnceHandlerTakenBack = moment.onceTakenBack;
        behaviour.answersOnceRemoved = moment.onceRemoved;
        behaviour.answerHolds = rude.hold;
        behaviour.handlerFreedAtTakeBack = behaviour.takesDirtyMarks = rude.freedHandlerAndDirtyMarks;
        DirectVst3Host host (behaviour);
        ASSERT_TRUE (host.isLoaded()) << host.error;

        for (int round = 0; round < rounds && host.faults().empty(); ++round)
        {
            SCOPED_TRACE ("round " + juce::String (round));
            const auto index = round == 0 ? 0 : host.addInstance();
            EXPECT_TRUE (host.restoreState (*restoredState (restoredLatency + round), index));
            EXPECT_TRUE (host.waitForHost ([&] { return host.restartsInside (index) > 0; }));
            host.remove (index, orders[round % std::size (orders)]);
        }

        EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() == 0; }));
        if (rude.freedHandlerAndDirtyMarks)
        {
            // What the case is about: a restore marks the plug-in dirty before it restarts.
            EXPECT_TRUE (host.waitForHost ([&host] { return host.handlerRecord (0, 0).dirtyMarks > 0; }));
        }
        expectNoFaults (host);
    }
}

INSTANTIATE_TEST_SUITE_P (Hosts, StrictVst3RudeHostThreads,
                          ::testing::Values (RudeHost { Behaviour::AnswerHold::queriedInterface, false, "AnswerAsksForAnInterface" },
                                             RudeHost { Behaviour::AnswerHold::reference, false, "AnswerTakesAReference" },
                                             RudeHost { Behaviour::AnswerHold::none, true, "FreesItsHandlerAndAnswersDirtyMarksLate" }),
                          [] (const ::testing::TestParamInfo<RudeHost>& info) { return std::string (info.param.name); });

// A host removes one instance (which asked for nothing) while another instance's restart waits
// for its lock or its UI thread; the removal returns, and once the host is free again the other's
// restart is answered and that instance plays on.
TEST (StrictVst3HostThreads, RemovingOneInstanceWhileAnothersRestartWaitsReturns)
{
    for (const auto& kind : strictHosts)
        for (const auto order : { ReleaseOrder::controllerFirst, ReleaseOrder::componentFirst })
        {
            SCOPED_TRACE (juce::String (kind.what) + (order == ReleaseOrder::controllerFirst ? ", controller released first" : ", component released first"));
            DirectVst3Host host (kind.behaviour, 2);
            ASSERT_TRUE (host.isLoaded()) << host.error;
            ASSERT_TRUE (host.onUiThread ([&]
            {
                for (int i = 0; i < 2; ++i)
                {
                    EXPECT_TRUE (host.setupProcessing (Steinberg::Vst::kRealtime, sampleRate, blockSize, i));
                    EXPECT_TRUE (host.setActive (true, i));
                }
            }));

            EXPECT_TRUE (onUiThreadAsTheHostRemoves (host, kind, [&]
            {
                auto state = restoredState();
                EXPECT_TRUE (host.restoreState (*state, 0));
                EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() > 0; }));
                host.remove (1, order);
            }));

            EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() == 0 && host.restartsAnswered() > 0; }));
            EXPECT_TRUE (host.onUiThread ([&]
            {
                EXPECT_TRUE (host.play (4, 0));
                EXPECT_TRUE (host.setActive (false, 0));
            }));
            expectNoFaults (host);
        }
}

// The module loaded, played, restored, taken down in the ways above and unloaded, again and again
// in one process, in both release orders, with one instance or two; one process per host kind, so
// that a host that keeps the module loaded (a restart still out at its exit) leaves the others'
// unloads real. Meant for the sanitizers (scripts/sanitize): a thread that returns into the
// unloaded module, or uses what a removal freed, fails here. Whenever the module is gone from the
// process after a round, no thread it started is left. QUORVANE_STRESS_RUNS sets the rounds.
class StrictVst3HostKindThreads : public ::testing::TestWithParam<HostKind>
{
};

TEST_P (StrictVst3HostKindThreads, TheModuleUnloadsReloadsAndPlaysManyTimes)
{
    const auto& kind = GetParam();
    const auto rounds = test::environmentValue ("QUORVANE_STRESS_RUNS", 8);
    int roundsUnloaded = 0;
    std::chrono::microseconds longest { 0 };
    std::string longestWhat;

    // A sanitizer's runtime starts a thread of its own with the process's first thread, and keeps
    // it: started here, it is not counted as one the module left.
    std::thread ([] {}).join();

    for (int round = 0; round < rounds; ++round)
    {
        const auto order = round % 2 == 0 ? ReleaseOrder::controllerFirst : ReleaseOrder::componentFirst;
        const int instances = 1 + (round / 2) % 2;
        const auto mode = (round / 4) % 2 == 0 ? Steinberg::Vst::kOffline : Steinberg::Vst::kRealtime;
        SCOPED_TRACE ("round " + juce::String (round));

        const auto threadsBefore = threadsInProcess();
        {
            DirectVst3Host host (kind.behaviour, instances);
            ASSERT_TRUE (host.isLoaded()) << host.error;
            ASSERT_TRUE (host.onUiThread ([&]
            {
                for (int i = 0; i < instances; ++i)
                {
                    EXPECT_TRUE (host.setupProcessing (mode, sampleRate, blockSize, i));
                    EXPECT_TRUE (host.setActive (true, i));
                    EXPECT_TRUE (host.play (8, i));
                }
            }));

            EXPECT_TRUE (onUiThreadAsTheHostRemoves (host, kind, [&]
            {
                auto state = restoredState();
                EXPECT_TRUE (host.restoreState (*state));
                EXPECT_TRUE (host.play (4));
                if (kind.behaviour.restartsOnUiThread || kind.behaviour.restartsTakeHostLock)
                {
                    EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() > 0; }));
                }
                for (int i = instances; --i >= 0;)
                    host.remove (i, order);
                host.unloadModule();
            }));
            EXPECT_TRUE (host.waitForRestartsToLeave());

            for (const auto& fault : host.faults())
                ADD_FAILURE() << fault;
            if (const auto [what, took] = host.longestCall(); took > longest)
            {
                longest = took;
                longestWhat = what;
            }
        }

        if (! isLoaded (DirectVst3Host::moduleFile()))
        {
            ++roundsUnloaded;
            EXPECT_TRUE (test::waitUntil ([&] { return threadsInProcess() <= threadsBefore; })) << "threads of the unloaded module are left";
        }
    }

    RecordProperty ("rounds", rounds);
    RecordProperty ("rounds_after_which_the_module_was_unloaded", roundsUnloaded);
    RecordProperty ("longest_call_us", std::to_string (longest.count()) + " (" + longestWhat + ")");
}

INSTANTIATE_TEST_SUITE_P (Hosts, StrictVst3HostKindThreads,
                          ::testing::Values (HostKind { "restarts taken on any thread", {}, false, "RestartsOnAnyThread" }, strictHosts[0], strictHosts[1]),
                          [] (const ::testing::TestParamInfo<HostKind>& info) { return std::string (info.param.name); });

// A host that unloads the module with dlclose alone, never calling ModuleExit, right after a
// removal whose restart it answered: inside the plug-in's wait; past it, after the release, so that
// the controller ended on the plug-in's thread (a late end); or not yet, the answer still to come.
// Nothing of the plug-in's may run in code that is gone: after a late end or with a late answer
// pending, the module stays mapped, and the late answer still reads a whole controller and returns.
// One process per case, as a module kept loaded stays so.
struct UnloadCase
{
    bool answersOnceRemoved; // past the wait, and the controller ended before the unload
    bool answersAfterUnload; // past the wait, and still to come at the unload
    const char* name;
};

void PrintTo (const UnloadCase& unload, std::ostream* out) { *out << unload.name; }

class StrictVst3HostUnloadThreads : public ::testing::TestWithParam<UnloadCase>
{
};

TEST_P (StrictVst3HostUnloadThreads, AnUnloadWithoutModuleExitLeavesNothingOfOursInCodeThatIsGone)
{
    ::mallopt (M_PERTURB, 0xa5);
    const auto& unload = GetParam();
    Behaviour behaviour;
    behaviour.readsValuesInEveryRestart = behaviour.removesWhileAnswering = behaviour.answersOnceRemovalBegins = true;
    behaviour.answersOnceRemoved = unload.answersOnceRemoved;
    behaviour.answersOnceAllowed = unload.answersAfterUnload;
    behaviour.unloadsWithoutModuleExit = true;
    const bool late = unload.answersOnceRemoved || unload.answersAfterUnload;
    const auto module = DirectVst3Host::moduleFile();
    {
        DirectVst3Host host (behaviour);
        ASSERT_TRUE (host.isLoaded()) << host.error;
        EXPECT_TRUE (host.restoreState (*restoredState()));
        EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsInside (0) > 0; }));
        host.remove (0, ReleaseOrder::controllerEndedFirst);
        if (! unload.answersAfterUnload)
        {
            // Answered: the controller's end that follows is the plug-in's own, on its thread.
            EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() == 0 && host.handlerRecord (0, 0).references == 0; }));
        }

        host.unloadModule();
        if (late)
        {
            EXPECT_TRUE (isLoaded (module)) << "unmapped under what of the plug-in's may still run";
        }

        host.allowAnswers();
        EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() == 0; }));
        EXPECT_TRUE (host.waitForRestartsToLeave());
        if (late)
        {
            EXPECT_TRUE (host.waitForHost ([&host] { return host.answersAfterRelease() > 0; })) << "no answer came after the release";
        }
        expectNoFaults (host);
    }
    if (late)
    {
        EXPECT_TRUE (isLoaded (module));
    }
}

INSTANTIATE_TEST_SUITE_P (Answers, StrictVst3HostUnloadThreads,
                          ::testing::Values (UnloadCase { false, false, "InsideThePlugInsWait" }, UnloadCase { true, false, "AfterALateEnd" },
                                             UnloadCase { false, true, "StillToCome" }),
                          [] (const ::testing::TestParamInfo<UnloadCase>& info) { return std::string (info.param.name); });

// A host sets an instance's handler again while that instance's latency restart waits behind
// another instance's, which the host holds unanswered (its restartComponent waits for the lock the
// host holds meanwhile). Set again, or a new one, the handler set then hears the restart and reads
// the restored latency. Taken back (none), no handler of the instance hears anything once that
// call has returned.
TEST (StrictVst3HostThreads, AHandlerSetAgainHearsTheRestartThatWaited)
{
    using Change = DirectVst3Host::HandlerChange;
    const std::pair<Change, const char*> changes[] = { { Change::same, "the same handler" }, { Change::fresh, "a new handler" }, { Change::none, "none" } };

    for (const auto& [change, what] : changes)
    {
        SCOPED_TRACE (what);
        DirectVst3Host host ({ true, false, true, false }, 2);
        ASSERT_TRUE (host.isLoaded()) << host.error;
        const auto restartsHeard = [&host] // by instance 1's handlers; with the host's mutex
        {
            int heard = 0;
            for (size_t h = 0; h < host.handlerCount (1); ++h)
                heard += host.handlerRecord (1, h).restarts;
            return heard;
        };
        int heardWhenTakenBack = -1;

        EXPECT_TRUE (host.onUiThread ([&]
        {
            host.holdingHostLock ([&]
            {
                EXPECT_TRUE (host.restoreState (*restoredState(), 0));
                EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() > 0; })); // in the host, unanswered

                // Instance 1's restart is queued behind it once its call holds the controller.
                const auto references = host.controllerReferences (1);
                EXPECT_TRUE (host.restoreState (*restoredState(), 1));
                EXPECT_TRUE (test::waitUntil ([&] { return host.controllerReferences (1) > references; }));

                host.setComponentHandler (1, change);
                EXPECT_TRUE (host.waitForHost ([&] { heardWhenTakenBack = restartsHeard(); return true; }));
            });
        }));

        if (change == Change::none)
        {
            // Another restart of instance 0 is answered after where instance 1's was queued.
            EXPECT_TRUE (host.onUiThread ([&] { EXPECT_TRUE (host.restoreState (*restoredState (4321), 0)); }));
            EXPECT_TRUE (host.waitForHost ([&host] { return host.handlerRecord (0, 0).latencyRead == 4321; }));
            EXPECT_TRUE (host.waitForHost ([&] { return restartsHeard() == heardWhenTakenBack; }));
        }
        else
        {
            EXPECT_TRUE (host.waitForHost ([&host] { return host.handlerRecord (1, host.handlerCount (1) - 1).latencyRead == restoredLatency; }));
        }
        EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() == 0; }));
        expectNoFaults (host);
    }
}

// A state saved at 48 kHz with linear phase in two bands (2304 samples there) restored where the
// plug-in runs at another rate: the host reads the latency the restored settings play with at that
// rate as soon as the restore returns, and so once it has played. Restored while inactive, the
// state is told at the rate last set up (the saved latency when none was), which setActive(true)
// at that rate keeps.
TEST (StrictVst3HostThreads, AStateRestoredAtAnotherRateIsToldItsLatencyThereAtOnce)
{
    const auto savedAt48k = [] { return restoredState (linearPhaseLatency); };

    for (const auto& [rate, latency] : { std::pair { 44100.0, 2117 }, { 96000.0, 4608 } })
    {
        SCOPED_TRACE (rate);
        DirectVst3Host host ({ true, true, false, false });
        ASSERT_TRUE (host.isLoaded()) << host.error;
        ASSERT_TRUE (host.onUiThread ([&, rate = rate, latency = latency]
        {
            EXPECT_TRUE (host.setupProcessing (Steinberg::Vst::kRealtime, rate, blockSize));
            EXPECT_TRUE (host.setActive (true));
            EXPECT_TRUE (host.restoreState (*savedAt48k()));
            EXPECT_EQ (host.latency(), latency);
            EXPECT_TRUE (host.play (16));
            EXPECT_EQ (host.latency(), latency);
            EXPECT_TRUE (host.setActive (false));

            // Last run at 48 kHz, set up at the rate, restored, then activated.
            EXPECT_TRUE (host.setupProcessing (Steinberg::Vst::kRealtime, sampleRate, blockSize));
            EXPECT_TRUE (host.setActive (true));
            EXPECT_TRUE (host.setActive (false));
            EXPECT_TRUE (host.setupProcessing (Steinberg::Vst::kRealtime, rate, blockSize));
            EXPECT_TRUE (host.restoreState (*savedAt48k()));
            EXPECT_EQ (host.latency(), latency);
            EXPECT_TRUE (host.setActive (true));
            EXPECT_EQ (host.latency(), latency);
            EXPECT_TRUE (host.setActive (false));
        }));
        EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() == 0; }));
        expectNoFaults (host);
    }

    // Never set up: the saved latency, until activated at a rate.
    DirectVst3Host host;
    ASSERT_TRUE (host.isLoaded()) << host.error;
    EXPECT_TRUE (host.restoreState (*savedAt48k()));
    EXPECT_EQ (host.latency(), linearPhaseLatency);
    EXPECT_TRUE (host.setupProcessing (Steinberg::Vst::kRealtime, 96000.0, blockSize));
    EXPECT_EQ (host.latency(), 4608);
    EXPECT_TRUE (host.setActive (true));
    EXPECT_EQ (host.latency(), 4608);
    EXPECT_TRUE (host.setActive (false));
    expectNoFaults (host);
}

// setupProcessing at another rate than the plug-in last ran at, and a read before setActive(true),
// as JUCE's own VST3 hosting reads the latency there: from setupProcessing on, the host reads the
// latency the settings have at the rate set up, also for a state restored before the activation;
// the activation and the blocks played keep it. Back at the rate it ran at, it is that rate's again.
TEST (StrictVst3HostThreads, TheLatencyReadBeforeActivationIsTheOneAtTheRateSetUp)
{
    const auto linearPhase = [] { return restoredState (linearPhaseLatency); };
    const auto oneBand = [] { return stateOf (R"(<Quorvane version="2" lts="0"><Internal><PARAM id="poperation" value="0"/></Internal></Quorvane>)"); };

    for (const auto& [rate, latency] : { std::pair { 44100.0, 2117 }, { 96000.0, 4608 } })
    {
        SCOPED_TRACE (rate);
        DirectVst3Host host ({ true, true, false, false });
        ASSERT_TRUE (host.isLoaded()) << host.error;
        ASSERT_TRUE (host.onUiThread ([&, rate = rate, latency = latency]
        {
            EXPECT_TRUE (host.setupProcessing (Steinberg::Vst::kRealtime, sampleRate, blockSize));
            EXPECT_TRUE (host.setActive (true));
            EXPECT_TRUE (host.restoreState (*linearPhase()));
            EXPECT_TRUE (host.play (16));
            EXPECT_EQ (host.latency(), linearPhaseLatency);
            EXPECT_TRUE (host.setActive (false));

            EXPECT_TRUE (host.setupProcessing (Steinberg::Vst::kRealtime, rate, blockSize));
            EXPECT_EQ (host.latency(), latency);
            EXPECT_TRUE (host.setActive (true));
            EXPECT_EQ (host.latency(), latency);
            EXPECT_TRUE (host.play (16));
            EXPECT_EQ (host.latency(), latency);
            EXPECT_TRUE (host.setActive (false));

            // Set up back at 48 kHz, then at the rate with one band, and a state restored then.
            EXPECT_TRUE (host.setupProcessing (Steinberg::Vst::kRealtime, sampleRate, blockSize));
            EXPECT_EQ (host.latency(), linearPhaseLatency);
            EXPECT_TRUE (host.restoreState (*oneBand()));
            EXPECT_EQ (host.latency(), 0);
            EXPECT_TRUE (host.setupProcessing (Steinberg::Vst::kRealtime, rate, blockSize));
            EXPECT_EQ (host.latency(), 0);
            EXPECT_TRUE (host.restoreState (*linearPhase()));
            EXPECT_EQ (host.latency(), latency);
            EXPECT_TRUE (host.setActive (true));
            EXPECT_EQ (host.latency(), latency);
            EXPECT_TRUE (host.play (16));
            EXPECT_EQ (host.latency(), latency);
            EXPECT_TRUE (host.setActive (false));
        }));
        EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() == 0; }));
        expectNoFaults (host);
    }
}

// A host that sets up another rate while the plug-in is active (against the rules) and keeps
// sending blocks at the rate it activated the plug-in at: the host is told the latency of the graph
// that plays, until it deactivates the plug-in, which takes the set-up then; the activation that
// follows keeps that rate's latency. The host hears a restart for it.
TEST (StrictVst3HostThreads, ARateSetUpWhileActiveLeavesTheLatencyOfTheGraphThatPlays)
{
    DirectVst3Host host;
    ASSERT_TRUE (host.isLoaded()) << host.error;
    ASSERT_TRUE (host.setupProcessing (Steinberg::Vst::kRealtime, sampleRate, blockSize));
    ASSERT_TRUE (host.setActive (true));
    EXPECT_TRUE (host.restoreState (*restoredState (linearPhaseLatency)));
    EXPECT_TRUE (host.play (16));
    EXPECT_EQ (host.latency(), linearPhaseLatency);

    EXPECT_EQ (host.setUp ({ Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, blockSize, 96000.0 }), Steinberg::kResultOk);
    EXPECT_EQ (host.latency(), linearPhaseLatency);
    EXPECT_TRUE (host.play (16));
    EXPECT_EQ (host.latency(), linearPhaseLatency);

    EXPECT_TRUE (host.setActive (false));
    EXPECT_EQ (host.latency(), 2 * linearPhaseLatency);
    EXPECT_TRUE (host.setActive (true));
    EXPECT_TRUE (host.play (16));
    EXPECT_EQ (host.latency(), 2 * linearPhaseLatency);
    EXPECT_TRUE (host.waitForHost ([&host] { return host.latencyReadOnRestart() == 2 * linearPhaseLatency; }));
    EXPECT_TRUE (host.setActive (false));
    expectNoFaults (host);
}

// Every change of the latency told around a set-up at a new rate and the activation after it is
// followed by a restart: a host that learns the latency only from restarts ends up with the one it
// reads. Played at one rate, a state restored while inactive, set up at another rate, activated.
TEST (StrictVst3HostThreads, ALatencyChangedBySetUpAndActivationIsFollowedByARestart)
{
    const struct
    {
        int mode, oversampling;
        bool linearPhase;
        double playedAt, setUpAt;
    } cases[] = { { 2, 1, true, 44100.0, 48000.0 }, { 4, 0, true, 48000.0, 96000.0 }, { 8, 2, false, 96000.0, 44100.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + juce::String (c.mode) + ", oversampling " + juce::String (c.oversampling) + (c.linearPhase ? ", linear phase" : "")
                      + ", played at " + juce::String (c.playedAt) + " Hz, set up at " + juce::String (c.setUpAt) + " Hz");
        DirectVst3Host host;
        ASSERT_TRUE (host.isLoaded()) << host.error;
        const auto state = stateOf ("<Quorvane version=\"2\" lts=\"0\"><Internal><PARAM id=\"poperation\" value=\"" + juce::String (c.mode)
                                    + "\"/><PARAM id=\"plinp\" value=\"" + juce::String (c.linearPhase ? 1 : 0) + "\"/><PARAM id=\"povs\" value=\""
                                    + juce::String (c.oversampling) + "\"/></Internal></Quorvane>");

        EXPECT_TRUE (host.setupProcessing (Steinberg::Vst::kRealtime, c.playedAt, blockSize));
        EXPECT_TRUE (host.setActive (true));
        EXPECT_TRUE (host.play (8));
        EXPECT_TRUE (host.setActive (false));
        EXPECT_TRUE (host.restoreState (*state));
        EXPECT_TRUE (host.setupProcessing (Steinberg::Vst::kRealtime, c.setUpAt, blockSize));
        EXPECT_TRUE (host.setActive (true));
        EXPECT_TRUE (host.play (8));

        // The last restart's read catches up with what is told, whenever the restarts come.
        int told = -1, readOnRestart = -1;
        EXPECT_TRUE (test::waitUntil ([&]
        {
            told = host.latency();
            host.waitForHost ([&] { readOnRestart = host.latencyReadOnRestart(); return true; });
            return readOnRestart == told;
        })) << "told " << told << ", read on the last restart " << readOnRestart;
        EXPECT_TRUE (host.setActive (false));
        expectNoFaults (host);
    }
}

// User presets loaded one after another while the instance plays in real time, as Ardour loads
// them: on the host's thread the state goes to the component and to the edit controller, the
// component's state is read back and given to the controller again, and the values that changed
// are sent to the component with the next block; restarts are answered on whatever thread they
// come, reading the latency and, for changed values, the values again. The latency is also read
// after every block, as Ardour's audio thread reads it. Each preset was saved by the plug-in in
// that state, with its graph's latency, and some change the latency (linear phase on or off).
// Once a preset is loaded, every latency read is that preset's, never an earlier one's: the graph
// still playing while the preset's own is built, or one built for an earlier preset and taken
// over late, is not the preset's. A last preset saved at another rate, with the latency it had
// there, is read with the latency it plays with here from its load on.
TEST (StrictVst3HostThreads, PresetsLoadedWhilePlayingNeverTakeTheLatencyBack)
{
    struct Preset
    {
        int mode;
        bool linearPhase;
        float push; // "Band 2 Push", so that values change from one to the next
        int savedLatency;
    };
    const Preset presets[] = {
        { 2, true, 0.7f, linearPhaseLatency }, // "3-Band Nice", linear phase
        { 0, false, 0.2f, 0 },
        { 2, false, 0.5f, 0 },
        { 0, true, 0.9f, 0 },                  // one band has no split to make linear
    };
    const auto presetState = [] (const Preset& p)
    {
        return stateOf ("<Quorvane version=\"2\" lts=\"" + juce::String (p.savedLatency) + "\"><PARAM id=\"pb2push\" value=\""
                        + juce::String (p.push) + "\"/><Internal><PARAM id=\"poperation\" value=\"" + juce::String (p.mode)
                        + "\"/><PARAM id=\"plinp\" value=\"" + juce::String (p.linearPhase ? 1 : 0) + "\"/></Internal></Quorvane>");
    };
    constexpr int loads = 200;
    constexpr int blocksBetweenLoads = 2;
    constexpr int largeBlock = 4096; // 85 ms: a preset's graph takes over a block or two after it is built

    DirectVst3Host host (Behaviour { false, false, false, false, true });
    ASSERT_TRUE (host.isLoaded()) << host.error;
    ASSERT_TRUE (host.setupProcessing (Steinberg::Vst::kRealtime, sampleRate, largeBlock));
    ASSERT_TRUE (host.setActive (true));
    host.startPlaying();

    struct Span
    {
        size_t from, to; // latency reads made after the load had returned and before the next began
        int latency;
    };
    std::vector<Span> spans;
    long blocks = 0;
    for (int load = 0; load < loads; ++load)
    {
        ASSERT_TRUE (host.waitForHost ([&] { return host.blocksPlayed() >= blocks + blocksBetweenLoads; }));
        if (! spans.empty())
            spans.back().to = host.latencyReadCount();

        const auto& preset = presets[load % std::size (presets)];
        EXPECT_TRUE (host.loadPresetAsArdourDoes (*presetState (preset)));
        spans.push_back ({ host.latencyReadCount(), 0, preset.savedLatency });
        EXPECT_TRUE (host.waitForHost ([&] { blocks = host.blocksPlayed(); return true; }));
    }
    ASSERT_TRUE (host.waitForHost ([&] { return host.blocksPlayed() >= blocks + blocksBetweenLoads; }));
    spans.back().to = host.latencyReadCount();

    // Saved at 96 kHz: here it has half that latency.
    EXPECT_TRUE (host.loadPresetAsArdourDoes (*presetState ({ 1, true, 0.4f, 2 * linearPhaseLatency })));
    const auto lastFrom = host.latencyReadCount();
    EXPECT_TRUE (test::waitUntil ([&]
    {
        const auto reads = host.latencyReads();
        return std::find (reads.begin() + (std::ptrdiff_t) lastFrom, reads.end(), linearPhaseLatency) != reads.end();
    }));
    EXPECT_TRUE (host.waitForHost ([&] { blocks = host.blocksPlayed(); return true; }));
    EXPECT_TRUE (host.waitForHost ([&] { return host.blocksPlayed() >= blocks + blocksBetweenLoads; }));
    host.stopPlaying();

    const auto reads = host.latencyReads();
    int otherReads = 0;
    std::string first;
    for (size_t load = 0; load < spans.size(); ++load)
        for (auto r = spans[load].from; r < spans[load].to; ++r)
            if (reads[r] != spans[load].latency && otherReads++ == 0)
                first = "load " + std::to_string (load) + " (" + std::to_string (spans[load].latency) + "): read " + std::to_string (reads[r]);
    EXPECT_EQ (otherReads, 0) << "first: " << first;

    const std::vector<int> last (reads.begin() + (std::ptrdiff_t) lastFrom, reads.end());
    EXPECT_TRUE (std::all_of (last.begin(), last.end(), [] (int read) { return read == linearPhaseLatency; }));
    EXPECT_TRUE (host.setActive (false));
    expectNoFaults (host);
}

// A stepped parameter set between its steps: the host reads back what it set, is told nothing (no
// edit comes back to it from within setParamNormalized, on any thread), and a save and a restore
// give it back what it set. A host that echoes edits at 2 decimals therefore never echoes.
TEST (StrictVst3HostThreads, SteppedValuesSetFromAnyThreadComeBackAsSetWithoutEdits)
{
    DirectVst3Host host ({ true, true, false, true });
    ASSERT_TRUE (host.isLoaded()) << host.error;

    struct Set
    {
        const char* title;
        double value;
    };
    const Set sets[] = { { "Mode", 0.13 }, { "Enable", 0.61 }, { "Enable", 0.44 }, { "Bypass", 0.86 }, { "Mode", 0.97 } };

    for (const bool fromUiThread : { true, false })
    {
        SCOPED_TRACE (fromUiThread ? "set on the UI thread" : "set on another thread");
        for (const auto& set : sets)
        {
            SCOPED_TRACE (juce::String (set.title) + " set to " + juce::String (set.value));
            Steinberg::Vst::ParamID id = Steinberg::Vst::kNoParamId;
            ASSERT_TRUE (host.onUiThread ([&] { id = idOf (host, set.title); }));

            const auto setValue = [&] { return host.call ("setParamNormalized", [&] { return host.editController().setParamNormalized (id, set.value); }); };
            if (fromUiThread)
            {
                ASSERT_TRUE (host.onUiThread ([&] { EXPECT_EQ (setValue(), Steinberg::kResultOk); }));
            }
            else
            {
                std::thread other ([&] { EXPECT_EQ (setValue(), Steinberg::kResultOk); });
                other.join();
            }

            ASSERT_TRUE (host.onUiThread ([&]
            {
                EXPECT_EQ (host.editController().getParamNormalized (id), set.value);
                EXPECT_TRUE (host.edits().empty());
            }));
        }
    }
    expectNoFaults (host);
}
} // namespace quorvane::render
