#include "PluginCallbackLink.h"

#include <utility>
#include <vector>

namespace quorvane
{
namespace
{
    using HostCalls = std::vector<std::function<void()>>;

    // The host calls asked for while this thread hands on a call; null while it hands on none.
    thread_local HostCalls* hostCallsAfterHandingOn = nullptr;
} // namespace

PluginCallbackLink::PluginCallbackLink (juce::AudioProcessorListener& listener) noexcept
    : processorListener (&listener)
{
}

PluginCallbackLink::PluginCallbackLink (juce::AudioProcessorParameter::Listener& listener) noexcept
    : parameterListener (&listener)
{
}

void PluginCallbackLink::cut()
{
    isCut.store (true);

    for (auto calls = callsHandedOn.load(); calls != 0; calls = callsHandedOn.load())
        callsHandedOn.wait (calls);
}

bool PluginCallbackLink::isHandingOn() noexcept
{
    return hostCallsAfterHandingOn != nullptr;
}

void PluginCallbackLink::callHost (std::function<void()>&& call)
{
    if (hostCallsAfterHandingOn != nullptr)
        hostCallsAfterHandingOn->push_back (std::move (call));
    else
        call();
}

template <typename Target, typename Call>
void PluginCallbackLink::handOn (Target* const PluginCallbackLink::*target, Call&& call)
{
    HostCalls hostCalls; // stays empty, unallocated, unless the listener calls the host
    {
        callsHandedOn.fetch_add (1);
        const struct CountedIn
        {
            PluginCallbackLink& link;
            ~CountedIn()
            {
                // Only a cut waits: the audio thread wakes no one while the plug-in is in use.
                if (link.callsHandedOn.fetch_sub (1) == 1 && link.isCut.load())
                    link.callsHandedOn.notify_all();
            }
        } countedIn { *this };

        auto* const listener = this->*target;
        if (isCut.load() || listener == nullptr)
            return;

        // A call handed on from within another one (on this thread) leaves its host calls to the
        // outermost call, which makes them once it has let go of its link.
        auto* const outer = hostCallsAfterHandingOn;
        if (outer == nullptr)
            hostCallsAfterHandingOn = &hostCalls;
        const struct Restore
        {
            HostCalls* const outer;
            ~Restore() { hostCallsAfterHandingOn = outer; }
        } restore { outer };

        call (*listener);
    }

    for (auto& hostCall : hostCalls)
        hostCall();
}

void PluginCallbackLink::audioProcessorParameterChanged (juce::AudioProcessor* processor, int parameterIndex, float newValue)
{
    handOn (&PluginCallbackLink::processorListener,
            [&] (juce::AudioProcessorListener& l) { l.audioProcessorParameterChanged (processor, parameterIndex, newValue); });
}

void PluginCallbackLink::audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details)
{
    handOn (&PluginCallbackLink::processorListener, [&] (juce::AudioProcessorListener& l) { l.audioProcessorChanged (processor, details); });
}

void PluginCallbackLink::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* processor, int parameterIndex)
{
    handOn (&PluginCallbackLink::processorListener,
            [&] (juce::AudioProcessorListener& l) { l.audioProcessorParameterChangeGestureBegin (processor, parameterIndex); });
}

void PluginCallbackLink::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* processor, int parameterIndex)
{
    handOn (&PluginCallbackLink::processorListener,
            [&] (juce::AudioProcessorListener& l) { l.audioProcessorParameterChangeGestureEnd (processor, parameterIndex); });
}

void PluginCallbackLink::parameterValueChanged (int parameterIndex, float newValue)
{
    handOn (&PluginCallbackLink::parameterListener,
            [&] (juce::AudioProcessorParameter::Listener& l) { l.parameterValueChanged (parameterIndex, newValue); });
}

void PluginCallbackLink::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    handOn (&PluginCallbackLink::parameterListener,
            [&] (juce::AudioProcessorParameter::Listener& l) { l.parameterGestureChanged (parameterIndex, gestureIsStarting); });
}
} // namespace quorvane
