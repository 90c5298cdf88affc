#include "HostHandler.h"

#include "HostCallThread.h"
#include "PluginCallbackLink.h"

#include <utility>
#include <vector>

namespace quorvane
{
HostHandler::HostHandler (std::int32_t dirtyFlagToUse, std::chrono::milliseconds answerBoundToUse) noexcept
    : dirtyFlag (dirtyFlagToUse), answerBound (answerBoundToUse)
{
}

HostHandler::~HostHandler()
{
    set (nullptr);
}

std::int32_t HostHandler::set (Handler* handler)
{
    // What held the host's objects is let go of after the lock.
    std::vector<HostCallThread::Call> dropped;
    Target before;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (handler == target.handler.get())
            return 0;

        dropped = HostCallThread::takePending (this);
        before = std::exchange (target, {});
        if (handler != nullptr)
            target = { handler, Steinberg::FUnknownPtr<Steinberg::Vst::IComponentHandler2> (handler), std::make_shared<Restarts>() };
    }

    if (before.restarts == nullptr)
        return 0;

    // Outside the lock, which a host answering the restart may need (it may ask for another). A
    // call already inside takes only what gathered before it entered; the rest goes with the
    // handler.
    before.restarts->intoHost.close (answerBound);
    const auto waited = before.restarts->flags.exchange (0);
    return handler != nullptr ? waited : 0;
}

void HostHandler::makeGathered (const Target& target, std::int32_t dirtyFlag)
{
    const CallsIntoHost::Inside inside (target.restarts->intoHost);
    if (! inside)
        return;

    const auto flags = target.restarts->flags.exchange (0);
    if (flags == 0)
        return;

    if ((flags & dirtyFlag) != 0 && target.handler2 != nullptr)
        target.handler2->setDirty (true);

    target.handler->restartComponent (flags & ~dirtyFlag);
}

std::function<void()> HostHandler::restart (std::int32_t flags, const juce::Thread* ownMessageThread)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (target.handler == nullptr || flags == 0)
        return {};

    auto& restarts = *target.restarts;
    restarts.flags.fetch_or (flags);

    if (ownMessageThread == nullptr || juce::Thread::getCurrentThread() != ownMessageThread)
        return [made = target, dirty = dirtyFlag] { makeGathered (made, dirty); };

    if (restarts.queued.exchange (true))
        return {}; // the call queued before takes these too

    std::function<void()> call = [queued = target, dirty = dirtyFlag]
    {
        // Cleared first: restarts asked for from here on are queued anew, or taken here.
        queued.restarts->queued.store (false);
        makeGathered (queued, dirty);
    };

    if (HostCallThread::post (this, std::move (call)))
        return {};

    // No thread could be had: made here, as before there was one.
    restarts.queued.store (false);
    return [made = target, dirty = dirtyFlag] { makeGathered (made, dirty); };
}

template <typename Edit>
Steinberg::tresult HostHandler::edit (Edit&& edit)
{
    Steinberg::IPtr<Handler> handler;
    {
        const std::lock_guard<std::mutex> guard (lock);
        handler = target.handler;
    }

    if (handler == nullptr)
        return Steinberg::kResultFalse;

    if (! PluginCallbackLink::isHandingOn())
        return edit (*handler);

    PluginCallbackLink::callHost ([handler, edit] { edit (*handler); });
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
