#include "HostHandler.h"

#include "HostCallThread.h"
#include "PluginCallbackLink.h"

#include <utility>
#include <vector>

namespace quorvane
{
namespace
{
    // The host's dirty-mark interface of its handler, held; null when it has none.
    Steinberg::Vst::IComponentHandler2* dirtyMarksOf (HostHandler::Handler& handler)
    {
        void* found = nullptr;
        if (handler.queryInterface (Steinberg::Vst::IComponentHandler2::iid, &found) != Steinberg::kResultOk)
            return nullptr;
        return static_cast<Steinberg::Vst::IComponentHandler2*> (found);
    }
} // namespace

HostHandler::Restarts::Restarts (Handler* handlerToUse)
    : handler ((handlerToUse->addRef(), handlerToUse)),
      handler2 (dirtyMarksOf (*handlerToUse)),
      intoHost ([this]
                {
                    // Given back within the host's taking back, on its thread; never touched again.
                    if (handler2 != nullptr)
                        handler2->release();
                    handler->release();
                })
{
}

HostHandler::HostHandler (std::int32_t dirtyFlagToUse, ControllerLife& lifeToUse, std::chrono::milliseconds answerBoundToUse) noexcept
    : dirtyFlag (dirtyFlagToUse), life (lifeToUse), answerBound (answerBoundToUse)
{
}

HostHandler::~HostHandler()
{
    set (nullptr);
}

std::int32_t HostHandler::set (Handler* handler)
{
    // What held the host's objects and the controller is let go of after the lock.
    std::vector<HostCallThread::Call> dropped;
    Target before;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (handler == (target.restarts != nullptr ? target.restarts->handler : nullptr))
            return 0;

        dropped = HostCallThread::takePending (this);
        before = std::exchange (target, {});
        if (handler != nullptr)
            target = { std::make_shared<Restarts> (handler), life.hold() };
    }

    if (before.restarts == nullptr)
        return 0;

    // Outside the lock, which a host answering the restart may need (it may ask for another). A
    // call already inside takes only what gathered before it entered; the rest goes to the next
    // handler.
    before.restarts->intoHost.close (answerBound);
    const auto waited = before.restarts->flags.exchange (0);
    return handler != nullptr ? waited : 0;
}

void HostHandler::makeGathered (Target target, std::int32_t dirtyFlag)
{
    // Declared first, so let go of last: the host may read the controller back until the calls
    // have returned.
    const auto controller = std::move (target.controller);
    const auto restarts = std::move (target.restarts);

    // Two calls, each entering on its own: the host may take its handler back, and free it, while
    // it answers the first. Each takes its flags only once inside, so that what it could not make
    // is left for the next handler; a dirty mark asked for meanwhile is left for its own call.
    {
        const CallsIntoHost::Inside inside (restarts->intoHost);
        if (! inside)
            return;

        if ((restarts->flags.fetch_and (~dirtyFlag) & dirtyFlag) != 0 && restarts->handler2 != nullptr)
            restarts->handler2->setDirty (true);
    }

    const CallsIntoHost::Inside inside (restarts->intoHost);
    if (! inside)
        return;

    if (const auto flags = restarts->flags.fetch_and (dirtyFlag) & ~dirtyFlag; flags != 0)
        restarts->handler->restartComponent (flags);
}

std::function<void()> HostHandler::callMaking (const Target& target, std::int32_t dirtyFlag)
{
    // Mutable: the call gives what it holds to the one making the restarts, which lets go of it
    // in its own order.
    return [made = target, dirtyFlag] () mutable { makeGathered (std::move (made), dirtyFlag); };
}

std::function<void()> HostHandler::restart (std::int32_t flags, const juce::Thread* ownMessageThread)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (target.restarts == nullptr || flags == 0)
        return {};

    auto& restarts = *target.restarts;
    restarts.flags.fetch_or (flags);

    if (ownMessageThread == nullptr || juce::Thread::getCurrentThread() != ownMessageThread)
        return callMaking (target, dirtyFlag);

    if (restarts.queued.exchange (true))
        return {}; // the call queued before takes these too

    std::function<void()> call = [queued = target, dirty = dirtyFlag] () mutable
    {
        // Cleared first: restarts asked for from here on are queued anew, or taken here.
        queued.restarts->queued.store (false);
        makeGathered (std::move (queued), dirty);
    };

    if (HostCallThread::post (this, std::move (call)))
        return {};

    // No thread could be had: made here, as before there was one, but holding nothing of the
    // controller's, whose end must never come on this thread (it may stop it).
    restarts.queued.store (false);
    return callMaking ({ target.restarts, {} }, dirtyFlag);
}

template <typename Edit>
Steinberg::tresult HostHandler::edit (Edit&& edit)
{
    std::shared_ptr<Restarts> restarts;
    {
        const std::lock_guard<std::mutex> guard (lock);
        restarts = target.restarts;
    }
    if (restarts == nullptr)
        return Steinberg::kResultFalse;

    // Enters the handler as a restart does: an edit handed on may come after the host took it back.
    const auto made = [restarts, edit]
    {
        const CallsIntoHost::Inside inside (restarts->intoHost);
        return inside ? edit (*restarts->handler) : Steinberg::kResultFalse;
    };

    if (! PluginCallbackLink::isHandingOn())
        return made();

    PluginCallbackLink::callHost ([made] { made(); });
    return Steinberg::kResultOk;
}

Steinberg::tresult HostHandler::beginEdit (Steinberg::Vst::ParamID id)
{
    return edit ([id] (Handler& handler) { return handler.beginEdit (id); });
}

Steinberg::tresult HostHandler::performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value)
{
    return edit ([id, value] (Handler& handler) { return handler.performEdit (id, value); });
}

Steinberg::tresult HostHandler::endEdit (Steinberg::Vst::ParamID id)
{
    return edit ([id] (Handler& handler) { return handler.endEdit (id); });
}
} // namespace quorvane
