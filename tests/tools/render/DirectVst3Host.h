#pragma once

#include "RenderHost.h"
#include "support/MessagePump.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quorvane::render
{
// Where a host may be strict (see DirectVst3Host).
struct DirectVst3HostBehaviour
{
    bool ownUiThread = false;          // calls into the plug-in on a UI thread of the host's own
    bool restartsOnUiThread = false;   // restarts from other threads handed to that thread and waited for
    bool restartsTakeHostLock = false; // restartComponent takes the host's lock (see terminateUnderHostLock)
    bool echoEdits = false;            // every edit set back on the controller at 2 decimals
};

// The built module driven as a validator or a strict host drives it, with no framework hosting in
// between: its factory, its component and edit controller connected to each other, the
// controller's own normalised values read back directly, and what the plug-in calls back kept.
//
// By default the host is the plainest one: every call is made on the thread that made the host,
// and the plug-in's restarts are answered on whatever thread they come. A strict host (Behaviour)
// keeps the VST3 rules as a host may enforce them: it has a UI thread of its own, on which the
// component and controller are made, called and taken down; it hands restarts that arrive on
// another thread to that UI thread and waits for them; it may take a lock of its own in
// restartComponent that it holds across terminate(); it may echo every edit back at its own
// resolution. Whatever the behaviour, the host keeps a list of the faults it saw:
// - a call into the plug-in that has not returned within half the suite's hang guard (the watchdog
//   also gives up the host's own waits then, so that a deadlock through the host ends and the test
//   fails);
// - a performEdit off the host's UI thread or outside a beginEdit/endEdit of its parameter;
// - an edit that reached the host while an echo of an earlier edit was being handed back.
class DirectVst3Host
{
public:
    using ParamID = Steinberg::Vst::ParamID;

    using Behaviour = DirectVst3HostBehaviour;

    struct Edit
    {
        ParamID id;
        double value;
    };

    // How long a call into the plug-in may take before the host calls it a fault: a call that waits
    // for something that never comes (a deadlock through the host), not a slow one on a busy
    // machine. Half the suite's hang guard, so that the host's own waits under that guard see the
    // fault named, and come undone, before they give up.
    static constexpr auto callBound = std::chrono::milliseconds (test::hangGuardMs / 2);

    explicit DirectVst3Host (Behaviour behaviourToUse = {})
        : behaviour (behaviourToUse), handler (*this), watchdog ([this] { watch(); })
    {
        if (behaviour.ownUiThread)
        {
            uiThread = std::thread ([this] { runUiThread(); });
            uiThreadId = uiThread.get_id();
        }
        else
        {
            uiThreadId = std::this_thread::get_id();
        }

        if (! onUiThread ([this] { load(); }))
            error = "loading did not finish";
    }

    ~DirectVst3Host()
    {
        onUiThread ([this] { unload(); });
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        changed.notify_all();
        if (uiThread.joinable())
            uiThread.join();
        watchdog.join();
    }

    bool isLoaded() const { return controller != nullptr && error.isEmpty(); }

    Steinberg::Vst::IEditController& editController() { return *controller; }
    Steinberg::Vst::IComponent& component() { return *componentPtr; }
    Steinberg::Vst::IAudioProcessor& audioProcessor() { return *processor; }

    // Runs the function on the host's UI thread and waits until it has returned, under the suite's
    // hang guard; false if it never did. Without a UI thread of its own, runs it here.
    bool onUiThread (std::function<void()> function)
    {
        if (! behaviour.ownUiThread || std::this_thread::get_id() == uiThreadId)
        {
            function();
            return true;
        }

        auto done = std::make_shared<bool> (false);
        std::unique_lock<std::mutex> lock (mutex);
        uiTasks.push_back ([function = std::move (function), done, this]
                           {
                               function();
                               const std::lock_guard<std::mutex> doneLock (mutex);
                               *done = true;
                           });
        changed.notify_all();
        return changed.wait_for (lock, std::chrono::milliseconds (test::hangGuardMs), [&done] { return *done; });
    }

    // A call into the plug-in under the watchdog: a fault if it has not returned within callBound.
    template <typename Function>
    auto call (const char* what, Function&& function)
    {
        const auto id = beginCall (what);
        struct End
        {
            DirectVst3Host& host;
            int id;
            ~End() { host.endCall (id); }
        } end { *this, id };
        return function();
    }

    // The parameter the host lists under title, with what the host is told about it.
    std::optional<Steinberg::Vst::ParameterInfo> findParameter (const juce::String& title)
    {
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == Steinberg::kResultOk
                && juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))) == title)
                return info;
        }
        return std::nullopt;
    }

    // The component's state, as a host saves it.
    Steinberg::IPtr<Steinberg::MemoryStream> saveState()
    {
        auto stream = Steinberg::owned (new Steinberg::MemoryStream());
        call ("getState", [&] { return componentPtr->getState (stream); });
        return stream;
    }

    // A saved state given back to the component, then to the edit controller, as a host restores
    // it; whether the component took it (the controller's answer is the SDK's "not implemented").
    bool restoreState (Steinberg::MemoryStream& stream)
    {
        stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
        const auto restored = call ("setState", [&] { return componentPtr->setState (&stream); }) == Steinberg::kResultOk;
        stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
        call ("setComponentState", [&] { return controller->setComponentState (&stream); });
        return restored;
    }

    bool setupProcessing (Steinberg::int32 mode, double sampleRate, Steinberg::int32 blockSize)
    {
        Steinberg::Vst::SpeakerArrangement stereo = Steinberg::Vst::SpeakerArr::kStereo;
        Steinberg::Vst::ProcessSetup setup { mode, Steinberg::Vst::kSample32, blockSize, sampleRate };
        return call ("setBusArrangements", [&] { return processor->setBusArrangements (&stereo, 1, &stereo, 1); }) == Steinberg::kResultOk
            && call ("activateBus", [&] { return componentPtr->activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kInput, 0, true); }) == Steinberg::kResultOk
            && call ("activateBus", [&] { return componentPtr->activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true); }) == Steinberg::kResultOk
            && call ("setupProcessing", [&] { return processor->setupProcessing (setup); }) == Steinberg::kResultOk;
    }

    bool setActive (bool active)
    {
        return call ("setActive", [&] { return componentPtr->setActive (active); }) == Steinberg::kResultOk;
    }

    int latency()
    {
        return (int) call ("getLatencySamples", [&] { return processor->getLatencySamples(); });
    }

    // The plug-in removed with the host's lock held across the calls, as a host removing it under
    // its graph lock does: both halves disconnected, then terminated; beforeTerminate runs first,
    // with the lock held too. They are released when the host goes.
    bool terminateUnderHostLock (const std::function<void()>& beforeTerminate)
    {
        return onUiThread ([this, &beforeTerminate]
                           {
                               hostLock.acquire (*this);
                               beforeTerminate();
                               disconnect();
                               call ("IEditController::terminate", [&] { return controller->terminate(); });
                               call ("IComponent::terminate", [&] { return componentPtr->terminate(); });
                               terminated = true;
                               hostLock.release (*this);
                           });
    }

    // Waits, under the hang guard, until the condition on the host's own state holds.
    template <typename Condition>
    bool waitForHost (Condition&& condition)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (test::hangGuardMs), [&] { return condition() || abandoned; }) && ! abandoned;
    }

    // For the conditions of waitForHost, which hold the host's mutex: restarts in progress (waiting
    // for the UI thread or the host's lock, or being answered), restarts answered, and the latency
    // the host read in its last answer to a latency restart (-1 before one).
    int restartsWaiting() const { return waitingRestarts; }
    int restartsAnswered() const { return answeredRestarts; }
    int latencyReadOnRestart() const { return restartLatency; }

    // The values the controller reported as edits (performEdit), oldest first. Read and cleared
    // while the plug-in is not busy.
    std::vector<Edit>& edits() { return edits_; }

    // What the host saw go wrong, in order.
    std::vector<std::string> faults() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return faults_;
    }

    // The longest call into the plug-in that has returned, and what it was: a measurement for the
    // test's record, never an assertion.
    std::pair<std::string, std::chrono::microseconds> longestCall() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return { longestCallName, longestCallTime };
    }

    juce::String error;

private:
    // A lock of the host's own, held by the UI thread across terminate() and taken by
    // restartComponent when the behaviour asks for it; waits give up once the host is abandoned.
    struct HostLock
    {
        void acquire (DirectVst3Host& host)
        {
            std::unique_lock<std::mutex> lock (host.mutex);
            host.changed.wait (lock, [&] { return ! held || host.abandoned || ! host.acceptingRestarts; });
            held = true;
        }

        void release (DirectVst3Host& host)
        {
            {
                const std::lock_guard<std::mutex> lock (host.mutex);
                held = false;
            }
            host.changed.notify_all();
        }

        bool held = false; // with the host's mutex
    };

    void load()
    {
        juce::Array<juce::File> modules;
        builtPluginBundle().getChildFile ("Contents").findChildFiles (modules, juce::File::findFiles, true, "*.so");
        if (modules.isEmpty() || ! library.open (modules.getFirst().getFullPathName()))
        {
            error = "no module in " + builtPluginBundle().getFullPathName();
            return;
        }

        using EntryFunction = bool (*) (void*);
        using FactoryFunction = Steinberg::IPluginFactory* (*) ();
        const auto entry = reinterpret_cast<EntryFunction> (library.getFunction ("ModuleEntry"));
        const auto getFactory = reinterpret_cast<FactoryFunction> (library.getFunction ("GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || ! entry (library.getNativeHandle()))
        {
            error = "the module's entry points failed";
            return;
        }
        entered = true;

        factory = Steinberg::owned (getFactory());
        for (Steinberg::int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info;
            if (factory->getClassInfo (i, &info) == Steinberg::kResultOk && juce::String (info.category) == kVstAudioEffectClass)
                create (info.cid, componentPtr);
        }

        Steinberg::TUID controllerId;
        if (componentPtr == nullptr || componentPtr->initialize (&hostApplication) != Steinberg::kResultOk
            || componentPtr->getControllerClassId (controllerId) != Steinberg::kResultOk)
        {
            error = "no component";
            return;
        }
        create (controllerId, controller);
        if (controller == nullptr || controller->initialize (&hostApplication) != Steinberg::kResultOk)
        {
            error = "no edit controller";
            return;
        }

        processor = Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor> (componentPtr);
        componentConnection = Steinberg::FUnknownPtr<Steinberg::Vst::IConnectionPoint> (componentPtr);
        controllerConnection = Steinberg::FUnknownPtr<Steinberg::Vst::IConnectionPoint> (controller);
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        }
        controller->setComponentHandler (&handler);
    }

    void unload()
    {
        // A host taking a plug-in down answers no more restarts; those in progress stop waiting.
        {
            std::unique_lock<std::mutex> lock (mutex);
            acceptingRestarts = false;
            changed.notify_all();
            changed.wait (lock, [this] { return answering == 0; });
        }

        if (controller != nullptr && ! terminated)
            call ("setComponentHandler", [&] { return controller->setComponentHandler (nullptr); });
        disconnect();
        processor = nullptr;
        if (! terminated)
        {
            if (controller != nullptr)
                call ("IEditController::terminate", [&] { return controller->terminate(); });
            if (componentPtr != nullptr)
                call ("IComponent::terminate", [&] { return componentPtr->terminate(); });
        }
        call ("IEditController::release", [&] { controller = nullptr; return 0; });
        call ("IComponent::release", [&] { componentPtr = nullptr; return 0; });
        factory = nullptr;
        if (entered)
            if (const auto exit = reinterpret_cast<bool (*)()> (library.getFunction ("ModuleExit")))
                call ("ModuleExit", [&] { return exit(); });
    }

    void disconnect()
    {
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            call ("IConnectionPoint::disconnect", [&] { return componentConnection->disconnect (controllerConnection); });
            call ("IConnectionPoint::disconnect", [&] { return controllerConnection->disconnect (componentConnection); });
        }
        componentConnection = nullptr;
        controllerConnection = nullptr;
    }

    template <typename Interface>
    void create (const Steinberg::TUID classId, Steinberg::IPtr<Interface>& result)
    {
        void* object = nullptr;
        if (factory->createInstance (classId, Interface::iid, &object) == Steinberg::kResultOk)
            result = Steinberg::owned (static_cast<Interface*> (object));
    }

    bool isUiThread() const { return std::this_thread::get_id() == uiThreadId; }

    void addFault (std::string fault)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        faults_.push_back (std::move (fault));
    }

    //==============================================================================
    void runUiThread()
    {
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            changed.wait (lock, [this] { return stopping || ! uiTasks.empty(); });
            if (uiTasks.empty())
                return;
            auto task = std::move (uiTasks.front());
            uiTasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
            changed.notify_all();
        }
    }

    //==============================================================================
    struct CallInFlight
    {
        const char* what;
        std::chrono::steady_clock::time_point began;
    };

    int beginCall (const char* what)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto id = nextCallId++;
        calls[id] = { what, std::chrono::steady_clock::now() };
        changed.notify_all();
        return id;
    }

    void endCall (int id)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto& call = calls[id];
        if (const auto took = std::chrono::duration_cast<std::chrono::microseconds> (std::chrono::steady_clock::now() - call.began);
            took > longestCallTime)
        {
            longestCallTime = took;
            longestCallName = call.what;
        }
        calls.erase (id);
        changed.notify_all();
    }

    // The watchdog: wakes when a call begins or ends, or when the oldest call in flight reaches
    // its bound; a call still in flight then is a fault, and the host stops waiting for anything
    // of its own, so that a deadlock through it comes undone.
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);
        while (! stopping || ! calls.empty())
        {
            if (calls.empty())
            {
                changed.wait (lock);
                continue;
            }

            auto oldest = calls.begin();
            for (auto c = calls.begin(); c != calls.end(); ++c)
                if (c->second.began < oldest->second.began)
                    oldest = c;

            const auto id = oldest->first;
            const auto deadline = oldest->second.began + callBound;
            if (changed.wait_until (lock, deadline, [&] { return calls.count (id) == 0; }))
                continue;

            faults_.push_back (std::string (calls[id].what) + " had not returned after " + std::to_string (callBound.count() / 1000) + " s");
            calls.erase (id); // reported once; its end finds nothing
            abandoned = true;
            changed.notify_all();
        }
    }

    //==============================================================================
    void answerRestart (Steinberg::int32 flags)
    {
        // A host re-reads what a restart names; here the latency. Not once it is taking the
        // plug-in down.
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (! acceptingRestarts)
                return;
            ++answering;
        }
        const auto latencyNow = (flags & Steinberg::Vst::kLatencyChanged) != 0 ? latency() : -1;
        const std::lock_guard<std::mutex> lock (mutex);
        if (latencyNow >= 0)
            restartLatency = latencyNow;
        ++answeredRestarts;
        --answering;
        changed.notify_all();
    }

    Steinberg::tresult restartComponent (Steinberg::int32 flags)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (! acceptingRestarts)
                return Steinberg::kResultOk;
            ++waitingRestarts;
            changed.notify_all();
        }

        const bool locked = behaviour.restartsTakeHostLock && ! isUiThread();
        if (locked)
            hostLock.acquire (*this);

        if (behaviour.restartsOnUiThread && ! isUiThread())
        {
            // Handed to the UI thread and waited for; a host abandoned by the watchdog, or taking
            // the plug-in down, stops waiting.
            auto done = std::make_shared<bool> (false);
            std::unique_lock<std::mutex> lock (mutex);
            uiTasks.push_back ([this, flags, done]
                               {
                                   answerRestart (flags);
                                   const std::lock_guard<std::mutex> doneLock (mutex);
                                   *done = true;
                               });
            changed.notify_all();
            changed.wait (lock, [&] { return *done || abandoned || ! acceptingRestarts; });
        }
        else
        {
            answerRestart (flags);
        }

        if (locked)
            hostLock.release (*this);

        const std::lock_guard<std::mutex> lock (mutex);
        --waitingRestarts;
        changed.notify_all();
        return Steinberg::kResultOk;
    }

    Steinberg::tresult performEdit (ParamID id, Steinberg::Vst::ParamValue value)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            edits_.push_back ({ id, value });
            if (! isUiThread())
                faults_.push_back ("performEdit off the host's UI thread");
            if (gestures[id] <= 0)
                faults_.push_back ("performEdit outside a gesture");
        }

        if (behaviour.echoEdits)
        {
            // The host holds its values at 2 decimals and sets what it holds back on the
            // controller; an edit that comes back from within that is an echo without end.
            static thread_local bool echoing = false;
            if (echoing)
            {
                addFault ("an edit came back while its echo was handed back");
                return Steinberg::kResultOk;
            }
            echoing = true;
            const auto held = std::round (value * 100.0) / 100.0;
            call ("setParamNormalized", [&] { return controller->setParamNormalized (id, held); });
            echoing = false;
        }
        return Steinberg::kResultOk;
    }

    void changeGesture (ParamID id, int change)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        gestures[id] += change;
    }

    // Lives as long as the host: its counts are not kept.
    struct ComponentHandler final : Steinberg::Vst::IComponentHandler
    {
        explicit ComponentHandler (DirectVst3Host& h) : host (h) {}

        Steinberg::tresult PLUGIN_API beginEdit (ParamID id) override
        {
            host.changeGesture (id, 1);
            return Steinberg::kResultOk;
        }
        Steinberg::tresult PLUGIN_API performEdit (ParamID id, Steinberg::Vst::ParamValue value) override { return host.performEdit (id, value); }
        Steinberg::tresult PLUGIN_API endEdit (ParamID id) override
        {
            host.changeGesture (id, -1);
            return Steinberg::kResultOk;
        }
        Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override { return host.restartComponent (flags); }

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
        {
            QUERY_INTERFACE (iid, object, Steinberg::FUnknown::iid, Steinberg::Vst::IComponentHandler)
            QUERY_INTERFACE (iid, object, Steinberg::Vst::IComponentHandler::iid, Steinberg::Vst::IComponentHandler)
            *object = nullptr;
            return Steinberg::kNoInterface;
        }
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        DirectVst3Host& host;
    };

    const Behaviour behaviour;

    mutable std::mutex mutex; // the host's own state below, the UI queue and the calls in flight
    std::condition_variable changed;
    std::deque<std::function<void()>> uiTasks;
    std::map<int, CallInFlight> calls;
    int nextCallId = 0;
    bool stopping = false, abandoned = false;
    int waitingRestarts = 0, answeredRestarts = 0, restartLatency = -1;
    bool acceptingRestarts = true;
    int answering = 0; // answers calling into the plug-in now
    std::vector<std::string> faults_;

    HostLock hostLock;
    std::map<ParamID, int> gestures; // open gestures per parameter
    std::vector<Edit> edits_;
    bool terminated = false;

    juce::DynamicLibrary library;
    bool entered = false;
    Steinberg::Vst::HostApplication hostApplication;
    ComponentHandler handler;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
    Steinberg::IPtr<Steinberg::Vst::IComponent> componentPtr;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;

    std::thread::id uiThreadId;
    std::thread uiThread;
    std::string longestCallName;
    std::chrono::microseconds longestCallTime { 0 };
    std::thread watchdog; // last: it starts once everything it reads is there
};
} // namespace quorvane::render
