// The host's handler as the VST3 edit controller's restarts reach it: on the framework's own
// message thread of the module no call into the host is made there (it goes to the host-call
// thread); on any other thread, a host's run loop among them, the restart is handed back to be
// made once the caller has let go of its locks. Letting go of a handler comes after the restart
// inside it, which lets go of the handler before it leaves; the controller outlives a restart the
// host answers however late.

#include "vst3/HostCallThread.h"
#include "vst3/HostHandler.h"
#include "support/MessagePump.h"

#include <juce_core/juce_core.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <atomic>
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
        HostReach reach { [] (void*, HostReach::Ending) {}, nullptr };
    };

    // Records where its restarts were made.
    struct Handler final : Steinberg::Vst::IComponentHandler
    {
        Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
        Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { return Steinberg::kResultOk; }
        Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
        Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override
        {
            if (whileAnswering)
                whileAnswering();
            restartedOn.store (juce::Thread::getCurrentThreadId());
            restarts.fetch_add (1);
            lastFlags.store (flags);
            return Steinberg::kResultOk;
        }
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
        {
            QUERY_INTERFACE (iid, object, Steinberg::FUnknown::iid, Steinberg::Vst::IComponentHandler)
            QUERY_INTERFACE (iid, object, Steinberg::Vst::IComponentHandler::iid, Steinberg::Vst::IComponentHandler)
            *object = nullptr;
            return Steinberg::kNoInterface;
        }
        Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++references; }
        Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; }

        std::function<void()> whileAnswering; // set before the first restart
        std::atomic<int> references { 0 }, restarts { 0 }, lastFlags { 0 };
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
// The host lets go of its handler (for a new one, or for none) while a restart of ours is inside
// it, answered once the letting go has begun: the call returns only once the host has answered
// (the answer may read what the host frees next). The restart asked for meanwhile, not yet begun,
// never reaches the handler let go of: it is handed on for the new one.
TEST (HostHandlerThreads, LettingGoOfAHandlerComesAfterTheRestartInsideIt)
{
    for (const bool toAnother : { false, true })
    {
        SCOPED_TRACE (toAnother ? "another handler" : "none");
        Handler host, next;
        std::atomic<bool> inside { false }, lettingGo { false }, answered { false };
        host.whileAnswering = [&]
        {
            inside.store (true);
            while (! lettingGo.load())
                std::this_thread::yield();
            for (int i = 0; i < 1000; ++i) // reads back what it needs, a moment later
                std::this_thread::yield();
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
        EXPECT_TRUE (answered.load()) << "let go of while the host was answering";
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
        static void end (void* owner, HostReach::Ending where)
        {
            auto& controller = *static_cast<Controller*> (owner);
            controller.endedAfterRelease.store (where == HostReach::Ending::afterHostsRelease);
            controller.ends.fetch_add (1);
        }

        std::atomic<int> ends { 0 };
        std::atomic<bool> endedAfterRelease { false };
        HostReach reach { end, this };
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
