// The host's handler as the VST3 edit controller's restarts reach it: on the framework's own
// message thread of the module no call into the host is made there (it goes to the host-call
// thread); on any other thread, a host's run loop among them, the restart is handed back to be
// made once the caller has let go of its locks.

#include "vst3/HostHandler.h"
#include "support/MessagePump.h"

#include <juce_core/juce_core.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quorvane
{
namespace
{
    constexpr std::int32_t dirtyFlag = 1 << 16;

    // Records where its restarts were made.
    struct Handler final : Steinberg::Vst::IComponentHandler
    {
        Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
        Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { return Steinberg::kResultOk; }
        Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
        Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override
        {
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

        std::atomic<int> references { 0 }, restarts { 0 }, lastFlags { 0 };
        std::atomic<juce::Thread::ThreadID> restartedOn { nullptr };
    };

    // Stands for the module's own message thread: asks for a restart from there.
    struct OwnMessageThread final : juce::Thread
    {
        OwnMessageThread (HostHandler& h) : juce::Thread ("own message thread"), handler (h) {}
        void run() override
        {
            id.store (getCurrentThreadId());
            handedBack.store (handler.restart (Steinberg::Vst::kLatencyChanged, this) != nullptr);
        }
        HostHandler& handler;
        std::atomic<juce::Thread::ThreadID> id { nullptr };
        std::atomic<bool> handedBack { true };
    };
} // namespace

TEST (HostHandlerThreads, NoRestartIsMadeOnTheModulesOwnMessageThread)
{
    Handler host;
    {
        HostHandler handler (dirtyFlag);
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
