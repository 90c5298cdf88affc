#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quorvane
{
// Stands between the plug-in and a listener of its that may go while the plug-in lives on: the
// VST3 edit controller, which a host terminates and releases on a thread of its own whenever it
// will. The framework calls a listener after letting go of its own lock, on whatever thread made
// the change (the message thread at any time, the audio thread for a host's automation), so
// taking a listener out of the plug-in's list keeps it neither from being called a moment later
// nor from being inside a call as it goes. The plug-in calls this link instead, which lives as
// long as the plug-in does (the plug-in's holder keeps it), hands each call on to the listener
// and, once cut, hands on nothing.
//
// A call never waits, for another call or for a cut: the audio thread hands on the host's
// automation. Cutting waits for the calls being handed on, so such a call must never wait on a
// thread inside the host: what the listener asks of the host meanwhile (callHost) is made once
// the call has let go of the link, on the same thread and in the same order, holding only what it
// uses of the host's.
class PluginCallbackLink final : public juce::AudioProcessorListener,
                                 public juce::AudioProcessorParameter::Listener
{
public:
    explicit PluginCallbackLink (juce::AudioProcessorListener& listener) noexcept;
    explicit PluginCallbackLink (juce::AudioProcessorParameter::Listener& listener) noexcept;

    // Hands on nothing from now on; returns once the calls being handed on have returned. Never
    // from within a call through this link.
    void cut();

    // Whether this thread is handing on a call of a link: calls into the host then go through
    // callHost.
    static bool isHandingOn() noexcept;

    // Made once the call this thread is handing on has let go of its link; at once when it is
    // handing on none.
    static void callHost (std::function<void()>&& call);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    PluginCallbackLink (const PluginCallbackLink&) = delete;
    PluginCallbackLink& operator= (const PluginCallbackLink&) = delete;

private:
    template <typename Target, typename Call>
    void handOn (Target* const PluginCallbackLink::*target, Call&& call);

    juce::AudioProcessorListener* const processorListener = nullptr;
    juce::AudioProcessorParameter::Listener* const parameterListener = nullptr;

    // A call counts itself in before it looks at isCut, and a cut sets isCut before it counts the
    // calls (both sequentially consistent): a call either sees the cut or is waited for.
    std::atomic<bool> isCut { false };
    std::atomic<unsigned> callsHandedOn { 0 };
};

// The links to a plug-in's listeners, kept for as long as the plug-in lives: its holder owns this,
// declared before the plug-in, so that the links go after it.
class PluginCallbackLinks
{
public:
    // A new link to the listener, for the plug-in to call instead of it.
    template <typename Listener>
    PluginCallbackLink& add (Listener& listener)
    {
        links.push_back (std::make_unique<PluginCallbackLink> (listener));
        return *links.back();
    }

private:
    std::vector<std::unique_ptr<PluginCallbackLink>> links;
};

// The links one owner of listeners (the edit controller) made to a plug-in. Cutting them orders
// whatever the calls through them do before the owner lets go of the plug-in, and before its own
// end; the links stay with the plug-in, inert, and leave its listener lists untouched.
class LinksToPlugin
{
public:
    template <typename Listener>
    PluginCallbackLink& make (PluginCallbackLinks& pluginLinks, Listener& listener)
    {
        auto& link = pluginLinks.add (listener);
        made.push_back (&link);
        return link;
    }

    // Waits for the calls being handed on through the links, which never wait on the host.
    void cutAll()
    {
        for (auto* link : std::exchange (made, {}))
            link->cut();
    }

private:
    std::vector<PluginCallbackLink*> made; // kept by the plug-in's holder
};
} // namespace quorvane
