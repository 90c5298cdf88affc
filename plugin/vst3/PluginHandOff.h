#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace quorvane
{
// How the VST3 edit controller releases its reference to the plug-in's holder, which the
// component holds too. The plug-in's timers and asynchronous updates run on the message thread,
// so its last reference goes there, never beside them; and never waiting for that thread, which
// may be inside a call to the host that waits for the very thread releasing it (a host's
// terminate()). While another reference remains (the component's, which it releases under the
// thread's lock), this one goes at once; the last one is handed to the message thread, which lets
// go of it there. Whoever owns this holds the framework and the message thread until its end: a
// reference the message thread has not got to by then goes at the end, under the thread's lock.
// A controller initialized again hands off each plug-in it held in turn: each goes so.
//
// Counted: addRef(), release(), and releaseUnlessLast(), which takes a reference off unless it is
// the last one (then still held by the caller) and says whether it did.
template <typename Counted>
class PluginHandOff
{
public:
    PluginHandOff() = default;

    ~PluginHandOff() { releaseHandedOff(); }

    // Lets go of the reference the pointer holds, and clears it.
    template <typename Pointer>
    void handOff (Pointer& reference)
    {
        auto* counted = reference.get();

        if (counted == nullptr)
            return;

        counted->addRef(); // counted by hand from here on
        reference = nullptr;

        if (counted->releaseUnlessLast())
            return;

        if (! handedOff->add (counted))
            return; // no memory to hand it over with: kept, never deleted beside the message thread

        juce::MessageManager::callAsync ([handed = handedOff]
        {
            for (auto* last : handed->take())
                last->release();
        });
    }

    // At the owner's end, while it still holds the framework and the message thread: a reference
    // handed to that thread which it has not got to goes now, under the thread's lock.
    void releaseHandedOff()
    {
        const auto left = handedOff->take();
        if (left.empty())
            return;

       #if JUCE_LINUX || JUCE_BSD
        const juce::MessageManagerLock lock;
       #endif
        for (auto* counted : left)
            counted->release();
    }

    PluginHandOff (const PluginHandOff&) = delete;
    PluginHandOff& operator= (const PluginHandOff&) = delete;

private:
    // The references handed to the message thread that it has not released yet.
    struct HandedOff
    {
        bool add (Counted* reference)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            try
            {
                counted.push_back (reference);
                return true;
            }
            catch (const std::bad_alloc&)
            {
                return false;
            }
        }

        std::vector<Counted*> take()
        {
            std::vector<Counted*> taken;
            const std::lock_guard<std::mutex> lock (mutex);
            taken.swap (counted);
            return taken;
        }

        std::mutex mutex;
        std::vector<Counted*> counted;
    };

    // Shared with the message thread's calls, which may come after this is gone. (Not made with
    // make_shared, whose type tag is a unique symbol that keeps the module loaded.)
    const std::shared_ptr<HandedOff> handedOff { new HandedOff };
};

// For a Counted's releaseUnlessLast(): takes one off the count unless it is the last one.
inline bool releaseUnlessLast (std::atomic<int>& count) noexcept
{
    for (auto current = count.load(); current > 1;)
        if (count.compare_exchange_weak (current, current - 1))
            return true;

    return false;
}
} // namespace quorvane
