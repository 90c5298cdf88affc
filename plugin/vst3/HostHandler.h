#pragma once

#include "CallsIntoHost.h"
#include "ControllerLife.h"

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace juce
{
class Thread;
}

namespace quorvane
{
// The handler a host gives the VST3 edit controller (IComponentHandler), through which the
// controller makes its restarts, marks itself dirty and tells of its edits.
//
// Restarts come from the message loop (MessageLoopRestarter). On the framework's own message
// thread, which the framework's locks and shutdown wait for, none is made: it is queued on the
// module's host-call thread (HostCallThread), holding what the handler's restarts share and the
// controller. On a thread the host lent (its run loop) it is handed back to be made there.
//
// The handler is the host's: it may change on any of the host's threads, and a host may free it
// as soon as it has taken it back (a new one, none, the edit controller's terminate() or its
// release). Set again, it is no change. A new one gets the restarts that were waiting for the one
// before; none drops them. Every call into a handler (a restart, a dirty mark, an edit) enters it
// on its own (CallsIntoHost), so that once the host's taking back has returned no call enters it
// and our reference on it has gone back; that call waits for a call already inside, but no
// longer than answerBound, after which the late call is left to return whenever the host answers.
// What the answer reads is the controller's: every restart holds the controller (ControllerLife) from
// when it is asked for until it has returned, however late, but one made on the module's own
// message thread, where the controller must never end (its end may stop that thread).
class HostHandler
{
public:
    using Handler = Steinberg::Vst::IComponentHandler;

    // How long taking a handler back waits for a call the host has not yet answered: far longer
    // than a host's answer takes on a machine loaded six times over (bench/vst3), and all a
    // removal costs a host that answers only once it has taken the handler back (it holds a lock
    // across the removal that its answer takes): see docs/vst3-host.md.
    static constexpr std::chrono::milliseconds defaultAnswerBound { 250 };

    // dirtyFlag: the bit of a restart's flags that asks for "dirty" rather than a restart; life:
    // the life of the controller, which the restarts hold.
    HostHandler (std::int32_t dirtyFlag, ControllerLife& life, std::chrono::milliseconds answerBound = defaultAnswerBound) noexcept;

    // Drops whatever waits, as set (nullptr) does.
    ~HostHandler();

    // The host's handler from now on, or none, given by the host while it holds the controller.
    // Returns the restarts that waited for the handler before (none when the handler is the same,
    // or none is given), for the caller to ask for again, for the new handler, as it asks for any
    // restart. Returns once no restart is inside the handler before, or after answerBound.
    std::int32_t set (Handler* handler);

    // The restart these flags ask for, for the handler set now: queued on the host-call thread
    // when called on the framework's own message thread of the module (ownMessageThread; null
    // where it has none), as opposed to a host's thread that drives our messages (its run loop),
    // and nothing is returned; otherwise returned for the caller to make once it has let go of its
    // own locks. Nothing without a handler.
    std::function<void()> restart (std::int32_t flags, const juce::Thread* ownMessageThread);

    // An edit told to the handler set now: at once, or, while a call from the plug-in is handed on
    // through a link, once that has let go of it (PluginCallbackLink::callHost).
    Steinberg::tresult beginEdit (Steinberg::Vst::ParamID id);
    Steinberg::tresult performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);
    Steinberg::tresult endEdit (Steinberg::Vst::ParamID id);

    HostHandler (const HostHandler&) = delete;
    HostHandler& operator= (const HostHandler&) = delete;

private:
    // What the calls into one handler share: the handler and its dirty marks, held until the
    // calls are closed (never touched after), the restarts that wait, which the first call to run
    // takes, and the calls inside the host.
    struct Restarts
    {
        explicit Restarts (Handler* handlerToUse);

        Handler* const handler;
        Steinberg::Vst::IComponentHandler2* const handler2; // null when the host has none
        std::atomic<std::int32_t> flags { 0 };
        std::atomic<bool> queued { false }; // a call that takes them is on the host-call thread
        CallsIntoHost intoHost;
    };

    // What a call for the handler set holds: the handler's restarts, and the controller.
    struct Target
    {
        std::shared_ptr<Restarts> restarts;
        ControllerLife::Hold controller;
    };

    // Makes the dirty mark and the restart waiting, if any, each unless the handler has been taken
    // back: what is left then goes to the handler set after it.
    static void makeGathered (Target target, std::int32_t dirtyFlag);

    // A call holding what the target holds, which makes the restarts waiting.
    static std::function<void()> callMaking (const Target& target, std::int32_t dirtyFlag);

    template <typename Edit>
    Steinberg::tresult edit (Edit&& edit);

    const std::int32_t dirtyFlag;
    ControllerLife& life;
    const std::chrono::milliseconds answerBound;
    std::mutex lock; // target, while it changes and while a restart or an edit takes it
    Target target;
};
} // namespace quorvane
