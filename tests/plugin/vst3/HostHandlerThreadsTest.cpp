// The host's handler as the VST3 edit controller's restarts reach it: on the framework's own
// message thread of the module no call into the host is made there (it goes to the host-call
// thread); on any other thread, a host's run loop among them, the restart is handed back to be
// made once the caller has let go of its locks. Taking a handler back comes after the restart
// inside it, and returns with our reference on it given back; past its bound, no call of ours
// enters that handler again, a dirty mark's restart, an edit handed on included; the controller
// outlives a restart the host answers however late.

#include "vst3/HostCallThread.h"
#include "vst3/HostHandler.h"
#include "vst3/PluginCallbackLink.h"
#include "support/MessagePump.h"

#include <juce_core/juce_core.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace quorvane
{
namespace
{
    constexpr std::int32_t dirtyFlag = 1 << 16;

    // The life of a controller the host holds throughout.
    struct HeldController
    {
        ControllerLife reach { [] (void*, ControllerLife::Ending) {}, nullptr };
    };

    // Records where its restarts were made, and every call made into it once the host has taken it
    // back (takenBack: set by the test once the taking back has returned).
    struct Handler final : Steinberg::Vst::IComponentHandler, Steinberg::Vst::IComponentHandler2
    {
        Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return entered(); }
        Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override
        {
            edits.fetch_add (1);
            return entered();
        }
        Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return entered(); }
        Steinberg::tresult PLUGIN_API setDirty (Steinberg::TBool) override
        {
            entered();
            if (whileMarkingDirty)
                whileMarkingDirty();
            dirtyMarks.fetch_add (1);
            return Steinberg::kResultOk;
        }
        Steinberg::tresult PLUGIN_API requestOpenEditor (Steinberg::FIDString) override { return entered(); }
        Steinberg::tresult PLUGIN_API startGroupEdit() override { return entered(); }
        Steinberg::tresult PLUGIN_API finishGroupEdit() override { return entered(); }
        Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override
        {
            entered();
            if (whileAnswering)
                whileAnswering();
            restartedOn.store (juce::Thread::getCurrentThreadId());
            restarts.fetch_add (1);
            lastFlags.store (flags);
            return Steinberg::kResultOk;
        }
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
        {
            entered();
            QUERY_INTERFACE (iid, object, Steinberg::FUnknown::iid, Steinberg::Vst::IComponentHandler)
            QUERY_INTERFACE (iid, object, Steinberg::Vst::IComponentHandler::iid, Steinberg::Vst::IComponentHandler)
            if (marksDirty)
                QUERY_INTERFACE (iid, object, Steinberg::Vst::IComponentHandler2::iid, Steinberg::Vst::IComponentHandler2)
            *object = nullptr;
            return Steinberg::kNoInterface;
        }
        Steinberg::uint32 PLUGIN_API addRef() override
        {
            entered();
            return (Steinberg::uint32) ++references;
        }
        Steinberg::uint32 PLUGIN_API release() override
        {
            entered();
            return (Steinberg::uint32) --references;
        }

        Steinberg::tresult entered()
        {
            if (takenBack.load())
                enteredAfterTakingBack.fetch_add (1);
            return Steinberg::kResultOk;
        }

        bool marksDirty = false;                 // offers IComponentHandler2; set before it is given
        std::function<void()> whileAnswering;    // set before the first restart
        std::function<void()> whileMarkingDirty; // likewise
        std::atomic<bool> takenBack { false };
        std::atomic<int> references { 0 }, restarts { 0 }, lastFlags { 0 }, dirtyMarks { 0 }, edits { 0 }, enteredAfterTakingBack { 0 };
        std::atomic<juce::Thread::ThreadID> restartedOn { nullptr };
    };

    // Stands for the module's own message thread: asks for a restart from there.
    struct OwnMessageThread final : juce::Thread
    {
        OwnMessageThread (HostHandler& h, std::int32_t f = Steinberg::Vst::kLatencyChanged)
            : juce::Thread ("own message thread"), handler (h), flags (f) {}
        void run() override
        {
            id.store (getCurrentThreadId());
            handedBack.store (handler.restart (flags, this) != nullptr);
        }
        HostHandler& handler;
        const std::int32_t flags;
        std::atomic<juce::Thread::ThreadID> id { nullptr };
        std::atomic<bool> handedBack { true };
    };
} // namespace

TEST (HostHandlerThreads, NoRestartIsMadeOnTheModulesOwnMessageThread)
{
    Handler host;
    HeldController controller;
    {
        HostHandler handler (dirtyFlag, controller.reach);
        handler.set (&host);

        // On the module's own message thread: queued, made on another thread.
        OwnMessageThread own (handler);
        own.startThread();
        ASSERT_TRUE (own.waitForThreadToExit (test::hangGuardMs));
        EXPECT_FALSE (own.handedBack.load());
        ASSERT_TRUE (test::waitUntil ([&] { return host.restarts.load() == 1; }));
        EXPECT_NE (host.restartedOn.load(), own.id.load());
        EXPECT_EQ (host.lastFlags.load(), Steinberg::Vst::kLatencyChanged);

        // On any other thread, or where the module has no such thread: handed back.
        const auto elsewhere = handler.restart (Steinberg::Vst::kParamValuesChanged, &own);
        const auto none = handler.restart (Steinberg::Vst::kParamValuesChanged, nullptr);
        ASSERT_TRUE (elsewhere != nullptr && none != nullptr);
        EXPECT_EQ (host.restarts.load(), 1);
        elsewhere();
        EXPECT_EQ (host.restarts.load(), 2);
        EXPECT_EQ (host.restartedOn.load(), juce::Thread::getCurrentThreadId());
    }
    EXPECT_TRUE (test::waitUntil ([&] { return host.references.load() == 0; }));
}
} // namespace quorvane

namespace quorvane
{
// The host takes its handler back (for a new one, or for none) while a restart of ours is inside
// it, answered once the taking back has begun: the call returns only once the host has answered
// (the answer may read what the host frees next), with our reference given back. The restart asked
// for meanwhile, not yet begun, never reaches the handler taken back: it is handed on for the new
// one. (The answer waits a while for the taking back to return, which it must not.)
TEST (HostHandlerThreads, LettingGoOfAHandlerComesAfterTheRestartInsideIt)
{
    for (const bool toAnother : { false, true })
    {
        SCOPED_TRACE (toAnother ? "another handler" : "none");
        Handler host, next;
        std::atomic<bool> inside { false }, lettingGo { false }, answered { false }, setReturned { false }, returnedUnderTheAnswer { false };
        host.whileAnswering = [&]
        {
            inside.store (true);
            while (! lettingGo.load())
                std::this_thread::yield();
            // Reads back what it needs; a taking back that has not waited for it returns meanwhile.
            const auto readUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds (200);
            while (! setReturned.load() && std::chrono::steady_clock::now() < readUntil)
                std::this_thread::yield();
            returnedUnderTheAnswer.store (setReturned.load());
            answered.store (true);
        };

        HeldController controller;
        HostHandler handler (dirtyFlag, controller.reach, std::chrono::milliseconds (test::hangGuardMs)); // a host that answers
        handler.set (&host);
        for (const auto flags : { Steinberg::Vst::kLatencyChanged, Steinberg::Vst::kParamValuesChanged })
        {
            OwnMessageThread own (handler, flags);
            own.startThread();
            ASSERT_TRUE (own.waitForThreadToExit (test::hangGuardMs));
            ASSERT_TRUE (test::waitUntil ([&] { return inside.load(); }));
        }

        lettingGo.store (true);
        const auto handedOn = handler.set (toAnother ? &next : nullptr);
        setReturned.store (true);
        EXPECT_TRUE (answered.load()) << "taken back while the host was answering";
        EXPECT_FALSE (returnedUnderTheAnswer.load()) << "taken back while the host was answering";
        EXPECT_EQ (host.references.load(), 0) << "the handler was still held when the host took it back";
        EXPECT_EQ (handedOn, toAnother ? Steinberg::Vst::kParamValuesChanged : 0);

        // Whatever the host-call thread had queued is behind this.
        std::atomic<bool> drained { false };
        ASSERT_TRUE (HostCallThread::post (&drained, [&] { drained.store (true); }));
        ASSERT_TRUE (test::waitUntil ([&] { return drained.load(); }));
        EXPECT_EQ (host.restarts.load(), 1);
        EXPECT_EQ (host.lastFlags.load(), Steinberg::Vst::kLatencyChanged);
        handler.set (nullptr);
        EXPECT_TRUE (test::waitUntil ([&] { return host.references.load() == 0 && next.references.load() == 0; }));
    }
}
} // namespace quorvane

namespace quorvane
{
// The host releases the controller while a restart of ours is inside it, and answers it, reading
// the controller back, only later than the plug-in waits: the controller ends once the answer has
// returned, on the thread that made the restart, the handler let go of before.
TEST (HostHandlerThreads, AControllerReleasedWhileTheHostAnswersLateEndsOnceTheAnswerHasReturned)
{
    struct Controller
    {
        static void end (void* owner, ControllerLife::Ending where)
        {
            auto& controller = *static_cast<Controller*> (owner);
            controller.endedAfterRelease.store (where == ControllerLife::Ending::afterHostsRelease);
            controller.ends.fetch_add (1);
        }

        std::atomic<int> ends { 0 };
        std::atomic<bool> endedAfterRelease { false };
        ControllerLife reach { end, this };
    };

    Handler host;
    Controller controller;
    HostHandler handler (dirtyFlag, controller.reach, std::chrono::milliseconds (1)); // a host slower than the wait
    handler.set (&host);

    std::atomic<bool> inside { false }, released { false };
    std::atomic<int> endsWhileAnswering { -1 };
    host.whileAnswering = [&]
    {
        inside.store (true);
        while (! released.load())
            std::this_thread::yield();
        endsWhileAnswering.store (controller.ends.load());
    };

    OwnMessageThread own (handler);
    own.startThread();
    ASSERT_TRUE (own.waitForThreadToExit (test::hangGuardMs));
    ASSERT_TRUE (test::waitUntil ([&] { return inside.load(); }));

    // The host's last release, as the controller makes it: the handler first.
    EXPECT_EQ (controller.reach.release ([&] { handler.set (nullptr); }), 0u);
    EXPECT_EQ (controller.ends.load(), 0) << "ended under the host's answer";
    released.store (true);

    ASSERT_TRUE (test::waitUntil ([&] { return controller.ends.load() == 1; }));
    EXPECT_EQ (endsWhileAnswering.load(), 0);
    EXPECT_TRUE (controller.endedAfterRelease.load());
    EXPECT_EQ (host.references.load(), 0);
}
} // namespace quorvane

namespace quorvane
{
// A host that frees its handler as soon as it has taken it back (Ardour counts no references):
// it answers our dirty mark only after the taking back has given up waiting for it. That call
// returns with our reference given back; the restart that was to follow the dirty mark never
// enters the handler, and goes to the next one instead; nor does an edit handed on that was asked
// for before the taking back.
TEST (HostHandlerThreads, AHandlerTakenBackIsNeverEnteredAgain)
{
    Handler host, next;
    host.marksDirty = true;
    std::atomic<bool> marking { false }, answer { false };
    host.whileMarkingDirty = [&]
    {
        marking.store (true);
        while (! answer.load())
            std::this_thread::yield();
    };

    HeldController controller;
    HostHandler handler (dirtyFlag, controller.reach, std::chrono::milliseconds (1));
    handler.set (&host);

    OwnMessageThread own (handler, Steinberg::Vst::kLatencyChanged | dirtyFlag);
    own.startThread();
    ASSERT_TRUE (own.waitForThreadToExit (test::hangGuardMs));
    ASSERT_TRUE (test::waitUntil ([&] { return marking.load(); }));

    const auto handedOn = handler.set (&next);
    host.takenBack.store (true);
    EXPECT_EQ (host.references.load(), 0) << "still held when the host took it back";
    EXPECT_EQ (handedOn, Steinberg::Vst::kLatencyChanged) << "the restart after the dirty mark was not handed on";

    // An edit asked for while a call from the plug-in is handed on is made once that has let go of
    // its link: here, after the handler it was asked for has been taken back.
    struct EditingListener final : juce::AudioProcessorParameter::Listener
    {
        explicit EditingListener (HostHandler& h, Handler& t) : handler (h), takenBack (t) {}
        void parameterValueChanged (int, float) override
        {
            handler.beginEdit (1);
            handler.performEdit (1, 0.5);
            handler.endEdit (1);
            handler.set (nullptr);
            takenBack.takenBack.store (true);
        }
        void parameterGestureChanged (int, bool) override {}
        HostHandler& handler;
        Handler& takenBack;
    };
    EditingListener listener (handler, next);
    PluginCallbackLink link (listener);
    link.parameterValueChanged (0, 0.5f);
    EXPECT_EQ (next.edits.load(), 0);
    EXPECT_EQ (next.enteredAfterTakingBack.load(), 0) << "an edit entered the handler after it was taken back";

    answer.store (true);
    std::atomic<bool> drained { false };
    ASSERT_TRUE (HostCallThread::post (&drained, [&] { drained.store (true); }));
    ASSERT_TRUE (test::waitUntil ([&] { return drained.load(); }));
    EXPECT_EQ (host.dirtyMarks.load(), 1);
    EXPECT_EQ (host.restarts.load(), 0);
    EXPECT_EQ (host.enteredAfterTakingBack.load(), 0) << "a call entered or released the handler after it was taken back";
    link.cut();
}
} // namespace quorvane
