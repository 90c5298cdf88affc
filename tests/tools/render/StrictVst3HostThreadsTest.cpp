// The built module under hosts that keep the VST3 threading rules strictly (DirectVst3Host's
// behaviours): restarts handed to the host's UI thread and waited for, a host lock held across
// terminate() that restartComponent takes, edits echoed back at the host's own resolution, values
// set from a thread that is not the UI thread. In each, every call into the plug-in returns within
// the host's bound, no edit reaches the host off its UI thread or outside a gesture, and no echo
// comes back.

#include "DirectVst3Host.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorvane::render
{
namespace
{
    using Behaviour = DirectVst3Host::Behaviour;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int linearPhaseLatency = 2304; // "2-Band Nice" with linear-phase splitting at 48 kHz

    // A saved state in another mode ("2-Band Nice") with linear phase on and a saved latency that
    // is not the running one, as a host keeps it.
    Steinberg::IPtr<Steinberg::MemoryStream> restoredState()
    {
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (R"(<Quorvane version="2" lts="1234"><Internal>
                                                                     <PARAM id="poperation" value="1"/><PARAM id="plinp" value="1"/>
                                                                     </Internal></Quorvane>)"),
                                               chunk);
        auto stream = Steinberg::owned (new Steinberg::MemoryStream());
        stream->write (chunk.getData(), (Steinberg::int32) chunk.getSize(), nullptr);
        return stream;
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

// A restore whose saved latency differs makes the plug-in's message thread restart the host with
// the latency change; it reaches the host while the host removes the plug-in, with its graph lock
// held across terminate() (and restartComponent waiting for that lock), or on its UI thread (and
// the restart waiting for that thread). terminate() must not wait for the message thread.
TEST (StrictVst3HostThreads, TerminateReturnsWhileTheMessageThreadWaitsInTheHost)
{
    const struct
    {
        const char* what;
        Behaviour behaviour;
    } hosts[] = {
        { "restartComponent takes the lock held across terminate()", { true, false, true, false } },
        { "restarts handed to the UI thread", { true, true, false, false } },
    };

    for (const auto& h : hosts)
    {
        SCOPED_TRACE (h.what);
        DirectVst3Host host (h.behaviour);
        ASSERT_TRUE (host.isLoaded()) << host.error;
        ASSERT_TRUE (host.onUiThread ([&]
        {
            EXPECT_TRUE (host.setupProcessing (Steinberg::Vst::kRealtime, sampleRate, blockSize));
            EXPECT_TRUE (host.setActive (true));
        }));

        EXPECT_TRUE (host.terminateUnderHostLock ([&]
        {
            // Before terminate(): the restore, and its restart waiting in the host.
            auto state = restoredState();
            EXPECT_TRUE (host.restoreState (*state));
            EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() > 0; }));
        }));
        EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() == 0; }));
        expectNoFaults (host);
    }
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
