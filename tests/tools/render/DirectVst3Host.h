#pragma once

#include "RenderHost.h"
#include "support/MessagePump.h"
#include "support/Vst3StereoBlock.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace quorvane::render
{
// Where a host may be strict (see DirectVst3Host).
struct DirectVst3HostBehaviour
{
    bool ownUiThread = false;          // calls into the plug-in on a UI thread of the host's own
    bool restartsOnUiThread = false;   // restarts from other threads handed to that thread and waited for
    bool restartsTakeHostLock = false; // restartComponent takes the host's lock (see holdingHostLock)
    bool echoEdits = false;            // every edit set back on the controller at 2 decimals
    bool resendsChangedValues = false; // on a values restart, the values read back and changed ones sent to the audio thread

    // A plain host, as Ardour is: it answers every restart by reading the controller back (every
    // parameter's value and text, and sends the values that changed), and its removal of an
    // instance neither waits for an answer under way nor stops answering for it. However late it
    // answers, it reads the controller through the pointer it had when the restart came, also once
    // it has released it.
    bool readsValuesInEveryRestart = false;
    bool removesWhileAnswering = false;
    bool answersOnceRemovalBegins = false; // an answer reads the values back only once the removal of its instance has begun
    std::chrono::milliseconds answerDelay { 0 }; // and that much later
    bool answersOnceRemoved = false;       // or only once the removal of its instance has returned
    bool answersOnceAllowed = false;       // or only once allowAnswers() has been called

    // Ruder, as real hosts are:
    // - an answer that holds the controller while it reads, as a host's smart pointer does: an
    //   interface asked for (queryInterface) and let go of, or a reference taken and let go of;
    // - an answer that comes only once the handler's take-back has returned (past the plug-in's
    //   wait for it), or that reads the controller back again and again (a slow scan) until the
    //   take-back begins (or allowAnswers(), whichever comes first) or until allowAnswers(), and
    //   no longer than until the instance's removal begins;
    // - a handler that counts no references and is freed once its take-back has returned, as
    //   Ardour's is: whatever of ours enters or touches it after that is a fault;
    // - a handler that takes dirty marks (IComponentHandler2), answered as restarts are;
    // - an unload by dlclose alone, without ModuleExit.
    enum class AnswerHold
    {
        none,
        queriedInterface,
        reference
    };
    enum class ReadsAgain
    {
        never,
        untilTakeBackBegins,
        untilAllowed
    };
    AnswerHold answerHolds = AnswerHold::none;
    bool answersOnceHandlerTakenBack = false;
    ReadsAgain readsAgain = ReadsAgain::never;
    bool handlerFreedAtTakeBack = false;
    bool takesDirtyMarks = false;
    bool unloadsWithoutModuleExit = false;
};

// A saved state as a host keeps it, from the plug-in's XML.
inline Steinberg::IPtr<Steinberg::MemoryStream> stateOf (const juce::String& xml)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), chunk);
    auto stream = Steinberg::owned (new Steinberg::MemoryStream());
    stream->write (chunk.getData(), (Steinberg::int32) chunk.getSize(), nullptr);
    return stream;
}

// The built module driven as a validator or a strict host drives it, with no framework hosting in
// between: its factory, and one or more instances, each a component and an edit controller
// connected to each other, the controller's own normalised values read back directly, and what the
// plug-in calls back kept.
//
// By default the host is the plainest one: every call is made on the thread that made the host,
// and the plug-in's restarts are answered on whatever thread they come. A strict host (Behaviour)
// keeps the VST3 rules as a host may enforce them: it has a UI thread of its own, on which the
// instances are made, called and taken down; it hands restarts that arrive on another thread to
// that UI thread and waits for them, however long the UI thread is busy (taking the plug-in down,
// say); it may take a lock of its own in restartComponent, which it may hold across any other
// work; it may echo every edit back at its own resolution. A restart that reaches the host for an
// instance it has begun to remove is answered with nothing.
//
// Whatever the behaviour, the host keeps a list of the faults it saw:
// - a call into the plug-in, or a wait of the host's own (for its lock, its UI thread, an answer
//   under way, the moment to answer at), that has not returned within half the suite's hang guard
//   (the watchdog then gives up every wait of the host's, so that a deadlock through the host ends
//   and the test fails; a call into the plug-in that still has not returned a bound later ends the
//   test process, named, as one made while loading or making an instance does at once);
// - a call or reference of the plug-in's that reaches a handler the host freed at its take-back;
// - a performEdit off the host's UI thread or outside a beginEdit/endEdit of its parameter;
// - an edit that reached the host while an echo of an earlier edit was being handed back.
//
// The module is unloaded when the host goes, or earlier with unloadModule(); a new host loads it
// again. Before the host goes it waits, on its UI thread's loop, until the plug-in has let go of
// everything of the host's that it held (a restart may come back out of the host late).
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

    // Which half of an instance a removal ends first: once both are terminated, the one released
    // first; or, as Ardour removes a plug-in, the controller's handler taken back and the controller
    // terminated and released before the component is.
    enum class ReleaseOrder
    {
        controllerFirst,
        componentFirst,
        controllerEndedFirst
    };

    // What a host gives an edit controller when it sets its handler again.
    enum class HandlerChange
    {
        same,  // the handler it has
        fresh, // a new one
        none   // takes the handler back
    };

    // What one handler heard, and how many references the plug-in holds to it.
    struct HandlerRecord
    {
        int restarts = 0;
        int latencyRead = -1; // in its last latency restart; -1 before one
        int references = 0;
        int dirtyMarks = 0; // answered (takesDirtyMarks)
    };

    // How long a call into the plug-in may take before the host calls it a fault: a call that waits
    // for something that never comes (a deadlock through the host), not a slow one on a busy
    // machine. Half the suite's hang guard, so that the host's own waits under that guard see the
    // fault named, and come undone, before they give up.
    static constexpr auto callBound = std::chrono::milliseconds (test::hangGuardMs / 2);

    // How long the plug-in waits for the host's answer to a restart of its own before it lets go
    // of the host's handler anyway (a host that answers only after the removal).
    static constexpr auto pluginAnswerBound = std::chrono::milliseconds (250);

    explicit DirectVst3Host (Behaviour behaviourToUse = {}, int instanceCount = 1)
        : behaviour (behaviourToUse), watchdog ([this] { watch(); })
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

        if (! onUiThread ([this, instanceCount] { load (instanceCount); }))
            error = "loading did not finish";
    }

    ~DirectVst3Host()
    {
        stopPlaying();
        onUiThread ([this] { unloadModule(); });
        waitForRestartsToLeave();
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        changed.notify_all();
        if (uiThread.joinable())
            uiThread.join();
        watchdog.join();
    }

    // One more instance, made as at the start; its index.
    int addInstance()
    {
        onUiThread ([this] { makeInstance(); });
        return (int) instances.size() - 1;
    }

    bool isLoaded() const { return factory != nullptr && ! instances.empty() && instances.back()->controller != nullptr && error.isEmpty(); }

    Steinberg::Vst::IEditController& editController (int index = 0) { return *instance (index).controller; }
    Steinberg::Vst::IComponent& component (int index = 0) { return *instance (index).component; }
    Steinberg::Vst::IAudioProcessor& audioProcessor (int index = 0) { return *instance (index).processor; }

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

    // Runs the function with the host's own lock held, as a host holds its graph lock across work
    // on its plug-ins; restartComponent takes that lock when the behaviour says so.
    void holdingHostLock (const std::function<void()>& function)
    {
        hostLock.acquire (*this, "the host waiting for its own lock");
        function();
        hostLock.release (*this);
    }

    // A call into the plug-in under the watchdog: a fault if it has not returned within callBound.
    template <typename Function>
    auto call (const char* what, Function&& function)
    {
        return watchedCall (what, false, std::forward<Function> (function));
    }

    // The same for a call that nothing of the host's could undo should it never return (one that
    // spins inside the module): the watchdog then ends the test process, naming the call, as the
    // suite can neither wait for it nor unload the module under it.
    template <typename Function>
    auto callThatMustReturn (const char* what, Function&& function)
    {
        return watchedCall (what, true, std::forward<Function> (function));
    }

    // The parameter the host lists under title, with what the host is told about it.
    std::optional<Steinberg::Vst::ParameterInfo> findParameter (const juce::String& title)
    {
        auto& controller = editController();
        for (Steinberg::int32 i = 0; i < controller.getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (controller.getParameterInfo (i, info) == Steinberg::kResultOk
                && juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))) == title)
                return info;
        }
        return std::nullopt;
    }

    // From now on restarts are answered (answersOnceAllowed), and answers stop reading again
    // (ReadsAgain::untilAllowed); until holdAnswers().
    void allowAnswers()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            answersAllowed = true;
        }
        changed.notify_all();
    }

    void holdAnswers()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        answersAllowed = false;
    }

    // How many references the edit controller reports as it is counted once more: the host's, and
    // those the plug-in holds while it calls into the host.
    int controllerReferences (int index = 0)
    {
        auto& controller = editController (index);
        const auto counted = (int) controller.addRef();
        controller.release();
        return counted;
    }

    // Takes the edit controller out of its instance and gives it a life again, as a host that keeps
    // controllers does: disconnected, terminated, initialized again and connected to the same
    // component, or to a new one (the old one terminated and released first), with a new handler.
    // Whether every step was taken.
    bool initializeControllerAgain (int index, bool newComponent)
    {
        auto& again = instance (index);
        bool fine = call ("IConnectionPoint::disconnect", [&] { return again.componentConnection->disconnect (again.controllerConnection); }) == Steinberg::kResultOk;
        fine = call ("IConnectionPoint::disconnect", [&] { return again.controllerConnection->disconnect (again.componentConnection); }) == Steinberg::kResultOk && fine;
        Steinberg::tresult terminated = Steinberg::kResultFalse;
        takeHandlerBack (again, "IEditController::terminate", [&] { return terminated = again.controller->terminate(); });
        fine = terminated == Steinberg::kResultOk && fine;

        if (newComponent)
        {
            call ("IComponent::terminate", [&] { return again.component->terminate(); });
            {
                const std::lock_guard<std::mutex> lock (mutex);
                again.processor = nullptr;
                again.componentConnection = nullptr;
            }
            call ("IComponent::release", [&] { release (again.component, again); return 0; });
            create (componentClass, again.component);
            fine = again.component != nullptr
                && callThatMustReturn ("IComponent::initialize", [&] { return again.component->initialize (&hostApplication); }) == Steinberg::kResultOk && fine;
            if (! fine)
                return false;
            const std::lock_guard<std::mutex> lock (mutex);
            again.processor = Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor> (again.component);
            again.componentConnection = Steinberg::FUnknownPtr<Steinberg::Vst::IConnectionPoint> (again.component);
        }

        fine = call ("IEditController::initialize", [&] { return again.controller->initialize (&hostApplication); }) == Steinberg::kResultOk && fine;
        fine = call ("IConnectionPoint::connect", [&] { return again.componentConnection->connect (again.controllerConnection); }) == Steinberg::kResultOk && fine;
        fine = call ("IConnectionPoint::connect", [&] { return again.controllerConnection->connect (again.componentConnection); }) == Steinberg::kResultOk && fine;
        setComponentHandler (index, HandlerChange::fresh);
        return fine;
    }

    // The component's state, as a host saves it.
    Steinberg::IPtr<Steinberg::MemoryStream> saveState (int index = 0)
    {
        auto stream = Steinberg::owned (new Steinberg::MemoryStream());
        call ("getState", [&] { return component (index).getState (stream); });
        return stream;
    }

    // A saved state given back to the component, then to the edit controller, as a host restores
    // it; whether the component took it (the controller's answer is the SDK's "not implemented").
    bool restoreState (Steinberg::MemoryStream& stream, int index = 0)
    {
        stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
        const auto restored = call ("setState", [&] { return component (index).setState (&stream); }) == Steinberg::kResultOk;
        stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
        call ("setComponentState", [&] { return editController (index).setComponentState (&stream); });
        return restored;
    }

    // A user preset loaded as Ardour loads one, on the calling thread: the state given to the
    // component, then to the edit controller; the component's state read back and given to the
    // controller again; the controller's values read back, and those that changed sent to the
    // component with the next block it plays (startPlaying). Whether the component took the state.
    bool loadPresetAsArdourDoes (Steinberg::MemoryStream& stream, int index = 0)
    {
        const auto restored = restoreState (stream, index);
        auto resynchronised = saveState (index);
        resynchronised->seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
        call ("setComponentState", [&] { return editController (index).setComponentState (resynchronised); });
        resendChangedValues (index, editController (index));
        return restored;
    }

    // Sets the edit controller's handler again, on the calling thread.
    void setComponentHandler (int index, HandlerChange change)
    {
        auto& changed = instance (index);
        ComponentHandler* handler = nullptr;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (change == HandlerChange::fresh)
                changed.handlers.push_back (std::make_unique<ComponentHandler> (*this, index));
            if (change != HandlerChange::none)
                handler = changed.handlers.back().get();
        }
        call ("setComponentHandler", [&] { return changed.controller->setComponentHandler (handler); });
        if (change == HandlerChange::same)
            return;

        const std::lock_guard<std::mutex> lock (mutex);
        takenBack (changed.handlers, handler);
        changed.handlerGone = handler == nullptr;
        changed.takingBack = false;
    }

    bool setupProcessing (Steinberg::int32 mode, double sampleRate, Steinberg::int32 blockSize, int index = 0)
    {
        auto& playing = instance (index);
        playing.processSetup = { mode, Steinberg::Vst::kSample32, blockSize, sampleRate };
        Steinberg::Vst::SpeakerArrangement stereo = Steinberg::Vst::SpeakerArr::kStereo;
        return call ("setBusArrangements", [&] { return playing.processor->setBusArrangements (&stereo, 1, &stereo, 1); }) == Steinberg::kResultOk
            && call ("activateBus", [&] { return playing.component->activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kInput, 0, true); }) == Steinberg::kResultOk
            && call ("activateBus", [&] { return playing.component->activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true); }) == Steinberg::kResultOk
            && call ("setupProcessing", [&] { return playing.processor->setupProcessing (playing.processSetup); }) == Steinberg::kResultOk;
    }

    // setupProcessing alone, with whatever set-up the host passes, the plug-in active or not; what
    // the plug-in answered. A set-up it accepts is the one the instance plays with from then on.
    Steinberg::tresult setUp (const Steinberg::Vst::ProcessSetup& setup, int index = 0)
    {
        auto& playing = instance (index);
        auto passed = setup;
        const auto answer = callThatMustReturn ("setupProcessing", [&] { return playing.processor->setupProcessing (passed); });
        if (answer == Steinberg::kResultOk)
            playing.processSetup = setup;
        return answer;
    }

    bool setActive (bool active, int index = 0)
    {
        return call ("setActive", [&] { return component (index).setActive (active); }) == Steinberg::kResultOk;
    }

    // Blocks of noise through an active instance, in the set-up's mode and block size, as its
    // audio thread plays them; whether every block was taken and every output sample is finite.
    bool play (int blocks, int index = 0)
    {
        auto& playing = instance (index);
        test::Vst3StereoBlock block (playing.processSetup.processMode, playing.processSetup.maxSamplesPerBlock);

        bool fine = call ("setProcessing", [&] { return playing.processor->setProcessing (true); }) == Steinberg::kResultOk;
        juce::Random random (blocks);
        for (int b = 0; b < blocks; ++b)
        {
            block.fillWithNoise (random);
            fine = call ("process", [&] { return playing.processor->process (block.data); }) == Steinberg::kResultOk && fine;
            fine = block.outputIsFinite() && fine;
        }
        call ("setProcessing", [&] { return playing.processor->setProcessing (false); });
        return fine;
    }

    // The latency the host reads now, kept in the order read (latencyReads).
    int latency (int index = 0) { return latencyOf (audioProcessor (index)); }

    // Every latency the host has read so far, of any instance, in the order read; and how many.
    std::vector<int> latencyReads() const
    {
        const std::lock_guard<std::mutex> lock (readsMutex);
        return latencyReads_;
    }

    size_t latencyReadCount() const
    {
        const std::lock_guard<std::mutex> lock (readsMutex);
        return latencyReads_.size();
    }

    // Plays an active instance on an audio thread of the host's own, as a host plays in real time:
    // each block of the set-up's size begins when the one before would have been heard. Each block
    // carries the values the host sends the instance (loadPresetAsArdourDoes), and the host then
    // reads the latency, as Ardour reads it on its audio thread. Until stopPlaying().
    void startPlaying (int index = 0)
    {
        player = std::thread ([this, index]
        {
            auto& playing = instance (index);
            const auto blockTime = std::chrono::duration<double> (playing.processSetup.maxSamplesPerBlock / playing.processSetup.sampleRate);
            auto next = std::chrono::steady_clock::now();
            call ("setProcessing", [&] { return playing.processor->setProcessing (true); });
            for (;;)
            {
                {
                    std::unique_lock<std::mutex> lock (mutex);
                    if (changed.wait_until (lock, next, [this] { return stopPlayer; }))
                        break;
                }
                playBlock (index);
                latency (index);
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    ++blocksPlayed_;
                }
                changed.notify_all();
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime);
            }
            call ("setProcessing", [&] { return playing.processor->setProcessing (false); });
        });
    }

    void stopPlaying()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopPlayer = true;
        }
        changed.notify_all();
        if (player.joinable())
            player.join();
        const std::lock_guard<std::mutex> lock (mutex);
        stopPlayer = false;
    }

    // Takes an instance down as a host removing it does, on the calling thread (the UI thread, for
    // a strict host) and without answering anything meanwhile: restarts for it are answered with
    // nothing from here on (but by a host that removes while answering); its halves are
    // disconnected and ended in the order given. Call it holding the host's lock for a host that
    // holds it across a removal.
    void remove (int index, ReleaseOrder order)
    {
        auto& gone = instance (index);
        {
            std::unique_lock<std::mutex> lock (mutex);
            gone.removing = true;
            changed.notify_all();
            if (! behaviour.removesWhileAnswering)
            {
                // An answer already calling into the instance finishes first.
                gone.live = false;
                waitWatched (lock, "the removal waiting for an answer under way", [&gone] { return gone.answering == 0; });
            }
        }

        if (gone.componentConnection != nullptr && gone.controllerConnection != nullptr)
        {
            call ("IConnectionPoint::disconnect", [&] { return gone.componentConnection->disconnect (gone.controllerConnection); });
            call ("IConnectionPoint::disconnect", [&] { return gone.controllerConnection->disconnect (gone.componentConnection); });
        }
        gone.componentConnection = nullptr;
        gone.controllerConnection = nullptr;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            gone.processor = nullptr;
        }

        const auto terminateController = [&]
        {
            if (gone.controller != nullptr)
                takeHandlerBack (gone, "IEditController::terminate", [&] { return gone.controller->terminate(); });
        };
        const auto terminateComponent = [&]
        {
            if (gone.component != nullptr)
                call ("IComponent::terminate", [&] { return gone.component->terminate(); });
        };
        const auto releaseController = [&]
        {
            if (gone.controller != nullptr)
                takeHandlerBack (gone, "IEditController::release", [&] { release (gone.controller, gone); return 0; });
        };
        const auto releaseComponent = [&] { call ("IComponent::release", [&] { release (gone.component, gone); return 0; }); };

        if (order == ReleaseOrder::controllerEndedFirst)
        {
            if (gone.controller != nullptr)
                takeHandlerBack (gone, "setComponentHandler (0)", [&] { return gone.controller->setComponentHandler (nullptr); });
            terminateController();
            releaseController();
            terminateComponent();
            releaseComponent();
            removalReturned (gone);
            return;
        }

        terminateController();
        terminateComponent();
        if (order == ReleaseOrder::controllerFirst)
        {
            releaseController();
            releaseComponent();
        }
        else
        {
            releaseComponent();
            releaseController();
        }
        removalReturned (gone);
    }

    // Every instance still there removed (controllers released first), the factory released, the
    // module left (ModuleExit) and closed; on the calling thread, without answering anything
    // meanwhile, and under the host's lock if the caller holds it.
    void unloadModule()
    {
        for (size_t i = 0; i < instances.size(); ++i)
            if (instances[i]->component != nullptr || instances[i]->controller != nullptr)
                remove ((int) i, ReleaseOrder::controllerFirst);

        call ("IPluginFactory::release", [&] { factory = nullptr; return 0; });
        if (entered && ! behaviour.unloadsWithoutModuleExit)
            if (const auto exit = reinterpret_cast<bool (*)()> (library.getFunction ("ModuleExit")))
                call ("ModuleExit", [&] { return exit(); });
        entered = false;
        call ("dlclose", [&] { library.close(); return 0; });
    }

    // Once the module is unloaded: waits until every restart still in the host has come back out
    // (its answer runs when the UI thread gets to it) and the plug-in has let go of every handler
    // it held; a fault if it never does.
    bool waitForRestartsToLeave()
    {
        if (waitForHost ([this] { return waitingRestarts == 0 && handlerReferences() == 0; }))
            return true;
        addFault ("the plug-in kept a reference to the host's handler");
        return false;
    }

    // The built module's shared object.
    static juce::File moduleFile()
    {
        juce::Array<juce::File> modules;
        builtPluginBundle().getChildFile ("Contents").findChildFiles (modules, juce::File::findFiles, true, "*.so");
        return modules.isEmpty() ? juce::File() : modules.getFirst();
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
    int restartsInside (int index) const { return instances.at ((size_t) index)->restartsInside; }
    int restartsAnswered() const { return answeredRestarts; }
    // Passes of answers reading the controller back, every parameter's info, value and text.
    int readPassesMade() const { return readPasses; }
    // Answers that read a controller the host had released by then (a plain host's, late).
    int answersAfterRelease() const { return answersAfterRelease_; }
    int latencyReadOnRestart() const { return restartLatency; }
    // Blocks the audio thread has played (startPlaying).
    long blocksPlayed() const { return blocksPlayed_; }
    // The handlers the host has given an instance, the first first, and what each has heard.
    size_t handlerCount (int index) const { return instances.at ((size_t) index)->handlers.size(); }
    HandlerRecord handlerRecord (int index, size_t handler) const { return instances.at ((size_t) index)->handlers.at (handler)->record; }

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
    // A lock of the host's own, which the UI thread may hold across work on its plug-ins and
    // restartComponent takes when the behaviour asks for it; waits give up once the host is
    // abandoned.
    struct HostLock
    {
        void acquire (DirectVst3Host& host, const char* waiter)
        {
            std::unique_lock<std::mutex> lock (host.mutex);
            host.waitWatched (lock, waiter, [this] { return ! held; });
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

    // The handler each instance is given. The plug-in counts its references to it; the host keeps
    // it (and itself) until the plug-in has let go of all of them. One the host frees at its
    // take-back (handlerFreedAtTakeBack) answers every reference with the same count and is kept
    // only so that whatever reaches it after is recorded rather than a crash. Every call is
    // checked on entry: one that returns after the take-back began before it.
    struct ComponentHandler final : Steinberg::Vst::IComponentHandler, Steinberg::Vst::IComponentHandler2
    {
        ComponentHandler (DirectVst3Host& h, int index) : host (h), instanceIndex (index) {}

        Steinberg::tresult PLUGIN_API beginEdit (ParamID id) override
        {
            if (host.reaches (*this, "beginEdit"))
                host.changeGesture (instanceIndex, id, 1);
            return Steinberg::kResultOk;
        }
        Steinberg::tresult PLUGIN_API performEdit (ParamID id, Steinberg::Vst::ParamValue value) override
        {
            return host.reaches (*this, "performEdit") ? host.performEdit (instanceIndex, id, value) : Steinberg::kResultOk;
        }
        Steinberg::tresult PLUGIN_API endEdit (ParamID id) override
        {
            if (host.reaches (*this, "endEdit"))
                host.changeGesture (instanceIndex, id, -1);
            return Steinberg::kResultOk;
        }
        Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override { return host.callIntoHost (*this, "restartComponent", flags); }

        Steinberg::tresult PLUGIN_API setDirty (Steinberg::TBool) override { return host.callIntoHost (*this, "setDirty", std::nullopt); }
        Steinberg::tresult PLUGIN_API requestOpenEditor (Steinberg::FIDString) override
        {
            host.reaches (*this, "requestOpenEditor");
            return Steinberg::kResultFalse;
        }
        Steinberg::tresult PLUGIN_API startGroupEdit() override
        {
            host.reaches (*this, "startGroupEdit");
            return Steinberg::kResultOk;
        }
        Steinberg::tresult PLUGIN_API finishGroupEdit() override
        {
            host.reaches (*this, "finishGroupEdit");
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
        {
            if (host.reaches (*this, "queryInterface"))
            {
                QUERY_INTERFACE (iid, object, Steinberg::FUnknown::iid, Steinberg::Vst::IComponentHandler)
                QUERY_INTERFACE (iid, object, Steinberg::Vst::IComponentHandler::iid, Steinberg::Vst::IComponentHandler)
                if (host.behaviour.takesDirtyMarks)
                {
                    QUERY_INTERFACE (iid, object, Steinberg::Vst::IComponentHandler2::iid, Steinberg::Vst::IComponentHandler2)
                }
            }
            *object = nullptr;
            return Steinberg::kNoInterface;
        }
        Steinberg::uint32 PLUGIN_API addRef() override { return host.countReference (*this, 1, "addRef"); }
        // The last this object does: its host may go once it has been told.
        Steinberg::uint32 PLUGIN_API release() override { return host.countReference (*this, -1, "release"); }

        DirectVst3Host& host;
        const int instanceIndex;
        HandlerRecord record;   // with the host's mutex
        bool takenBack = false; // once a call of the host's taking it back has returned; with the host's mutex
    };

    // A component and its edit controller, connected, with the handler the host gave it.
    struct Instance
    {
        Steinberg::IPtr<Steinberg::Vst::IComponent> component;
        Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
        Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
        Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;
        std::vector<std::unique_ptr<ComponentHandler>> handlers; // every one given, kept until the host goes
        Steinberg::Vst::ProcessSetup processSetup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 512, 48000.0 };

        // With the host's mutex:
        bool live = true;              // until its removal begins; restarts for it are answered until then
        bool removing = false;         // its removal has begun
        bool handlerGone = false;      // the host has taken its handler back, or ended the controller
        bool takingBack = false;       // a call taking its handler back has begun
        bool controllerGone = false;   // the host has released the controller
        bool removed = false;          // its removal has returned
        bool answerGivenUp = false;    // the plug-in stopped waiting for an answer as the handler was taken back
        int answering = 0;             // answers calling into it now
        int restartsInside = 0;        // restarts for it inside the host now
        std::map<ParamID, int> gestures; // open gestures per parameter
        std::vector<ParamID> parameterIds;     // as the controller listed them at load
        std::map<ParamID, double> valuesSent; // the values the component was sent or holds, as the host knows them
        std::vector<Edit> valuesToSend;       // for the next block
    };

    Instance& instance (int index) { return *instances.at ((size_t) index); }

    void load (int instanceCount)
    {
        const auto module = moduleFile();
        if (! module.existsAsFile() || ! library.open (module.getFullPathName()))
        {
            error = "no module in " + builtPluginBundle().getFullPathName();
            return;
        }

        using EntryFunction = bool (*) (void*);
        using FactoryFunction = Steinberg::IPluginFactory* (*) ();
        const auto entry = reinterpret_cast<EntryFunction> (library.getFunction ("ModuleEntry"));
        const auto getFactory = reinterpret_cast<FactoryFunction> (library.getFunction ("GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || ! callThatMustReturn ("ModuleEntry", [&] { return entry (library.getNativeHandle()); }))
        {
            error = "the module's entry points failed";
            return;
        }
        entered = true;

        // What the framework does in these calls (its locks, its message thread's start) is
        // nothing the host could undo, should it never return.
        factory = Steinberg::owned (callThatMustReturn ("GetPluginFactory", getFactory));
        bool found = false;
        const auto classes = factory != nullptr ? callThatMustReturn ("IPluginFactory::countClasses", [&] { return factory->countClasses(); }) : 0;
        for (Steinberg::int32 i = 0; i < classes; ++i)
        {
            Steinberg::PClassInfo info;
            if (callThatMustReturn ("IPluginFactory::getClassInfo", [&] { return factory->getClassInfo (i, &info); }) == Steinberg::kResultOk
                && juce::String (info.category) == kVstAudioEffectClass)
            {
                std::memcpy (componentClass, info.cid, sizeof (Steinberg::TUID));
                found = true;
            }
        }
        if (! found)
        {
            error = "no component class";
            return;
        }

        for (int i = 0; i < instanceCount && error.isEmpty(); ++i)
            makeInstance();
    }

    void makeInstance()
    {
        Instance* added = nullptr;
        {
            // Restarts for the others may be answered meanwhile.
            const std::lock_guard<std::mutex> lock (mutex);
            instances.push_back (std::make_unique<Instance>());
            added = instances.back().get();
            added->handlers.push_back (std::make_unique<ComponentHandler> (*this, (int) instances.size() - 1));
        }
        auto& made = *added;

        // Each call made while making an instance takes the framework's locks (a MessageManagerLock
        // spins): one that never returns ends the test process, named.
        create (componentClass, made.component);
        Steinberg::TUID controllerId;
        if (made.component == nullptr
            || callThatMustReturn ("IComponent::initialize", [&] { return made.component->initialize (&hostApplication); }) != Steinberg::kResultOk
            || made.component->getControllerClassId (controllerId) != Steinberg::kResultOk)
        {
            error = "no component";
            return;
        }
        create (controllerId, made.controller);
        if (made.controller == nullptr
            || callThatMustReturn ("IEditController::initialize", [&] { return made.controller->initialize (&hostApplication); }) != Steinberg::kResultOk)
        {
            error = "no edit controller";
            return;
        }

        made.processor = Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor> (made.component);
        made.componentConnection = Steinberg::FUnknownPtr<Steinberg::Vst::IConnectionPoint> (made.component);
        made.controllerConnection = Steinberg::FUnknownPtr<Steinberg::Vst::IConnectionPoint> (made.controller);
        if (made.componentConnection != nullptr && made.controllerConnection != nullptr)
        {
            callThatMustReturn ("IConnectionPoint::connect", [&] { return made.componentConnection->connect (made.controllerConnection); });
            callThatMustReturn ("IConnectionPoint::connect", [&] { return made.controllerConnection->connect (made.componentConnection); });
        }
        callThatMustReturn ("setComponentHandler", [&] { return made.controller->setComponentHandler (made.handlers.back().get()); });

        const auto count = callThatMustReturn ("getParameterCount", [&] { return made.controller->getParameterCount(); });
        for (Steinberg::int32 i = 0; i < count; ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (callThatMustReturn ("getParameterInfo", [&] { return made.controller->getParameterInfo (i, info); }) == Steinberg::kResultOk)
                made.parameterIds.push_back (info.id);
        }
    }

    template <typename Interface>
    void create (const Steinberg::TUID classId, Steinberg::IPtr<Interface>& result)
    {
        void* object = nullptr;
        if (callThatMustReturn ("IPluginFactory::createInstance", [&] { return factory->createInstance (classId, Interface::iid, &object); }) == Steinberg::kResultOk)
            result = Steinberg::owned (static_cast<Interface*> (object));
    }

    bool isUiThread() const { return std::this_thread::get_id() == uiThreadId; }

    // Whether the plug-in may go on into the handler: a call or a reference that begins once a
    // freed handler's take-back has returned is a fault (a real host's handler is gone then), and
    // nothing is done with it.
    bool reaches (ComponentHandler& handler, const char* what)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return reachesLocked (handler, what, "entered");
    }

    bool reachesLocked (const ComponentHandler& handler, const char* what, const char* how) // with the host's mutex
    {
        if (! behaviour.handlerFreedAtTakeBack || ! handler.takenBack)
            return true;
        faults_.push_back (std::string (what) + " " + how + " a handler the host had taken back");
        return false;
    }

    // The plug-in's addRef (1) or release (-1) of a handler: counted for the host's checks, and
    // answered as the host counts (a freed one not at all).
    Steinberg::uint32 countReference (ComponentHandler& handler, int change, const char* what)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        reachesLocked (handler, what, "touched");
        handler.record.references += change;
        changed.notify_all();
        return behaviour.handlerFreedAtTakeBack ? 1 : (Steinberg::uint32) handler.record.references;
    }

    void addFault (std::string fault)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        faults_.push_back (std::move (fault));
    }

    int handlerReferences() const // with the host's mutex
    {
        int references = 0;
        for (const auto& i : instances)
            for (const auto& handler : i->handlers)
                references += handler->record.references;
        return references;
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
    template <typename Function>
    auto watchedCall (const char* what, bool mustReturn, Function&& function) -> decltype (function())
    {
        const auto id = beginCall (what, mustReturn);
        struct End
        {
            DirectVst3Host& host;
            int id;
            ~End() { host.endCall (id); }
        } end { *this, id };

        // Nothing may be thrown across the module's interfaces: a call that throws (what a read of
        // freed memory may do) is a fault, answered as nothing.
        try
        {
            return function();
        }
        catch (...)
        {
            addFault (std::string (what) + " threw into the host");
        }
        if constexpr (! std::is_void_v<decltype (function())>)
            return {};
    }

    // A call into the plug-in, or a wait of the host's own, under the watchdog.
    struct CallInFlight
    {
        const char* what;
        bool mustReturn;
        bool hostWait; // not a call into the plug-in: not measured
        std::chrono::steady_clock::time_point deadline;
        bool faulted = false; // past its bound once: the host has stopped waiting for anything
    };

    int beginCall (const char* what, bool mustReturn)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return beginCallLocked (what, mustReturn, false);
    }

    int beginCallLocked (const char* what, bool mustReturn, bool hostWait) // with the host's mutex
    {
        const auto id = nextCallId++;
        calls[id] = { what, mustReturn, hostWait, std::chrono::steady_clock::now() + callBound };
        changed.notify_all();
        return id;
    }

    void endCall (int id)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        endCallLocked (id);
    }

    void endCallLocked (int id) // with the host's mutex
    {
        const auto& call = calls[id];
        if (const auto took = std::chrono::duration_cast<std::chrono::microseconds> (std::chrono::steady_clock::now() - (call.deadline - callBound));
            ! call.hostWait && ! call.faulted && took > longestCallTime)
        {
            longestCallTime = took;
            longestCallName = call.what;
        }
        calls.erase (id);
        changed.notify_all();
    }

    // A wait of the host's own (for its lock, its UI thread, an answer, a moment to answer at),
    // with the host's mutex held by the lock, under the watchdog as a call is: it ends once the
    // condition holds or once the host is abandoned.
    template <typename Condition>
    void waitWatched (std::unique_lock<std::mutex>& lock, const char* what, Condition&& condition)
    {
        if (condition() || abandoned)
            return;
        const auto id = beginCallLocked (what, false, true);
        changed.wait (lock, [&] { return condition() || abandoned; });
        endCallLocked (id);
    }

    // The watchdog: wakes when a call begins or ends, or when the call in flight with the nearest
    // deadline reaches it. A call or wait still in flight at its bound is a fault, and the host
    // stops waiting for anything of its own, so that a deadlock through it comes undone. A call
    // into the plug-in that then still has not returned a bound later will never return: the
    // test process ends, naming it and the faults seen, rather than hang (as at once for a call
    // that must return, which nothing of the host's could undo).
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

            auto nearest = calls.begin();
            for (auto c = calls.begin(); c != calls.end(); ++c)
                if (c->second.deadline < nearest->second.deadline)
                    nearest = c;

            const auto id = nearest->first;
            const auto deadline = nearest->second.deadline;
            if (changed.wait_until (lock, deadline, [&] { return calls.count (id) == 0 || calls[id].deadline != deadline; }))
                continue;

            auto& late = calls[id];
            const auto fault = std::string (late.what) + " had not returned after " + std::to_string (callBound.count() / 1000 * (late.faulted ? 2 : 1)) + " s";
            if (late.mustReturn || late.faulted)
            {
                for (const auto& seen : faults_)
                    std::fprintf (stderr, "fault: %s\n", seen.c_str());
                std::fprintf (stderr, "%s: the test process ends here\n", fault.c_str());
                std::fflush (stderr);
                std::_Exit (EXIT_FAILURE);
            }
            faults_.push_back (fault);
            late.faulted = true;
            late.deadline += callBound;
            abandoned = true;
            changed.notify_all();
        }
    }

    //==============================================================================
    // A restart's answer (restartFlags) or a dirty mark's (none), each at the moment the behaviour
    // sets.
    void answer (ComponentHandler& handler, std::optional<Steinberg::int32> restartFlags)
    {
        // A host re-reads what a restart names: the latency, and, as Ardour does, the values. Not
        // for an instance it is taking down, unless it removes while answering. The controller is
        // read through the plain pointer the host had when the restart came, as such a host holds
        // it: its removal may release it meanwhile, which must not end it under the answer. (The
        // component, which the answer does not reach once its removal has begun, it does not read.)
        // A dirty mark reads nothing.
        Instance* answered = nullptr;
        Steinberg::Vst::IAudioProcessor* processor = nullptr;
        Steinberg::Vst::IEditController* controller = nullptr;
        bool afterRelease = false;
        {
            std::unique_lock<std::mutex> lock (mutex);
            answered = &instance (handler.instanceIndex);
            if (! answered->live)
                return;
            ++answered->answering;
            controller = answered->controller.get();
            if (behaviour.answersOnceRemovalBegins)
                waitWatched (lock, "an answer waiting for the removal to begin", [&] { return answered->removing; });
            if (behaviour.answerDelay > std::chrono::milliseconds (0)) // a host slow to answer
                changed.wait_for (lock, behaviour.answerDelay, [&] { return abandoned; });
            if (behaviour.answersOnceHandlerTakenBack)
                waitWatched (lock, "an answer waiting for the handler's take-back", [&handler] { return handler.takenBack; });
            if (behaviour.answersOnceRemoved)
                waitWatched (lock, "an answer waiting for the removal to return", [&] { return answered->removed; });
            if (behaviour.answersOnceAllowed)
                waitWatched (lock, "an answer waiting for allowAnswers()", [this] { return answersAllowed; });
            processor = answered->processor.get();
            afterRelease = answered->controllerGone;
        }

        if (! restartFlags.has_value())
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++handler.record.dirtyMarks;
            --answered->answering;
            changed.notify_all();
            return;
        }

        const auto flags = *restartFlags;
        const auto latencyNow = (flags & Steinberg::Vst::kLatencyChanged) != 0 && processor != nullptr ? latencyOf (*processor) : -1;
        if (controller != nullptr && (behaviour.readsValuesInEveryRestart
                                      || (behaviour.resendsChangedValues && (flags & Steinberg::Vst::kParamValuesChanged) != 0)))
            readBack (handler.instanceIndex, *controller);

        const std::lock_guard<std::mutex> lock (mutex);
        answersAfterRelease_ += afterRelease && controller != nullptr ? 1 : 0;
        if (latencyNow >= 0)
        {
            restartLatency = latencyNow;
            handler.record.latencyRead = latencyNow;
        }
        ++handler.record.restarts;
        ++answeredRestarts;
        --answered->answering;
        changed.notify_all();
    }

    // An answer's reading of the controller, once or again and again, with the holds a host's
    // smart pointers take: an interface asked for and let go of before the reading (as a host
    // checks for an extension, then reads through the pointer it had), or a reference taken across
    // it, after which the answer goes on reading through the pointer it had.
    void readBack (int index, Steinberg::Vst::IEditController& controller)
    {
        if (behaviour.answerHolds == Behaviour::AnswerHold::queriedInterface)
        {
            void* object = nullptr;
            if (call ("queryInterface", [&] { return controller.queryInterface (Steinberg::Vst::IEditController::iid, &object); }) == Steinberg::kResultOk)
                call ("release", [object] { return static_cast<Steinberg::Vst::IEditController*> (object)->release(); });
            else
                addFault ("a restart's answer could not ask the controller for its own interface");
        }

        Steinberg::FUnknown* held = nullptr;
        if (behaviour.answerHolds == Behaviour::AnswerHold::reference)
        {
            call ("addRef", [&] { return controller.addRef(); });
            held = &controller;
        }

        for (;;)
        {
            resendChangedValues (index, controller);
            std::unique_lock<std::mutex> lock (mutex);
            ++readPasses;
            changed.notify_all();
            if (! readsAgain (instance (index)))
                break;
        }

        if (held != nullptr)
        {
            call ("release", [held] { return held->release(); });
            resendChangedValues (index, controller);
        }
    }

    // Whether an answer reads the controller once more: never once the removal of its instance has
    // begun (a removal waits for the answers under way, but by a host that removes while answering).
    bool readsAgain (const Instance& read) const // with the host's mutex
    {
        if (! read.live)
            return false;
        switch (behaviour.readsAgain)
        {
            case Behaviour::ReadsAgain::never: return false;
            case Behaviour::ReadsAgain::untilTakeBackBegins: return ! read.takingBack && ! answersAllowed && ! abandoned;
            case Behaviour::ReadsAgain::untilAllowed: return ! answersAllowed && ! abandoned;
        }
        return false;
    }

    // The controller read back: the parameters it lists, and the value and its text of each the
    // host listed at load (as Ardour keeps them); values the host did not know are sent to the
    // component in the next block. What no controller would answer (a parameter it never listed,
    // a value outside 0..1, a text without its end) is a fault: a read of freed memory.
    void resendChangedValues (int index, Steinberg::Vst::IEditController& controller)
    {
        const auto& listed = instanceUnderLock (index).parameterIds;
        const auto count = call ("getParameterCount", [&] { return controller.getParameterCount(); });
        if (count < 0 || count > (Steinberg::int32) listed.size())
            addFault ("a restart read a count of parameters the controller never had");
        else if (behaviour.readsAgain != Behaviour::ReadsAgain::never && count != (Steinberg::int32) listed.size())
            addFault ("a restart read a count of parameters neither the old controller nor the new one lists: " + std::to_string (count)
                      + " of " + std::to_string (listed.size())); // the list half made
        for (Steinberg::int32 i = 0; i < std::min (count, (Steinberg::int32) listed.size()); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (call ("getParameterInfo", [&] { return controller.getParameterInfo (i, info); }) == Steinberg::kResultOk
                && std::find (listed.begin(), listed.end(), info.id) == listed.end())
                addFault ("a restart read a parameter the controller never listed");
        }

        std::vector<Edit> values;
        for (const auto id : listed)
        {
            const auto value = call ("getParamNormalized", [&] { return controller.getParamNormalized (id); });
            if (! (value >= 0.0 && value <= 1.0))
                addFault ("a restart read a value outside 0..1");

            Steinberg::Vst::String128 text {};
            text[127] = 1;
            if (call ("getParamStringByValue", [&] { return controller.getParamStringByValue (id, value, text); }) == Steinberg::kResultOk
                && std::find (std::begin (text), std::end (text), 0) == std::end (text))
                addFault ("a restart read a text without its end");
            values.push_back ({ id, value });
        }

        const std::lock_guard<std::mutex> lock (mutex);
        auto& resent = instance (index);
        for (const auto& value : values)
        {
            if (const auto known = resent.valuesSent.find (value.id); known != resent.valuesSent.end() && known->second == value.value)
                continue;
            resent.valuesSent[value.id] = value.value;
            resent.valuesToSend.push_back (value);
        }
    }

    int latencyOf (Steinberg::Vst::IAudioProcessor& processor)
    {
        const std::lock_guard<std::mutex> lock (readsMutex); // the order kept is the order read
        const auto read = (int) call ("getLatencySamples", [&] { return processor.getLatencySamples(); });
        latencyReads_.push_back (read);
        return read;
    }

    Instance& instanceUnderLock (int index)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return instance (index);
    }

    // Lets go of the host's reference to one half of an instance, without a thought for an answer
    // under way; the plug-in's release runs outside the host's mutex (it may wait for an answer
    // that needs it).
    template <typename Interface>
    void release (Steinberg::IPtr<Interface>& half, Instance& gone)
    {
        constexpr bool isController = std::is_same_v<Interface, Steinberg::Vst::IEditController>;
        Steinberg::IPtr<Interface> released;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            released = half;
            half = nullptr;
            gone.controllerGone = gone.controllerGone || isController;
        }
        released = nullptr;
    }

    void removalReturned (Instance& gone)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            gone.removed = true;
        }
        changed.notify_all();
    }

    // A call into the plug-in that takes an instance's handler back, timed.
    template <typename Function>
    void takeHandlerBack (Instance& gone, const char* what, Function&& function)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            gone.takingBack = true;
        }
        changed.notify_all();
        const auto began = std::chrono::steady_clock::now();
        call (what, std::forward<Function> (function));
        handlerTakenBack (gone, what, std::chrono::steady_clock::now() - began);
    }

    // After a call that takes an instance's handler back (setComponentHandler (0), the controller's
    // terminate() or release): unless the plug-in has given up waiting for an answer (in this call
    // or an earlier one), a host that answers restarts at once must find none of the plug-in's
    // still inside it, and no host may find the plug-in still holding the handler (a host may
    // free it there).
    void handlerTakenBack (Instance& gone, const char* call, std::chrono::steady_clock::duration took)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        takenBack (gone.handlers, nullptr);
        gone.handlerGone = true;
        gone.answerGivenUp = gone.answerGivenUp || took >= pluginAnswerBound;
        if (gone.answerGivenUp)
            return;
        if (behaviour.removesWhileAnswering && gone.restartsInside > 0)
            faults_.push_back (std::string ("a restart was still inside the host when ") + call + " returned");
        for (const auto& handler : gone.handlers)
            if (handler->record.references > 0)
                faults_.push_back (std::string ("the plug-in still held the host's handler when ") + call + " returned");
    }

    // Every handler but the one kept is taken back from now on (a freed one poisoned). With the
    // host's mutex.
    void takenBack (const std::vector<std::unique_ptr<ComponentHandler>>& handlers, const ComponentHandler* kept)
    {
        for (const auto& handler : handlers)
            handler->takenBack = handler->takenBack || handler.get() != kept;
        changed.notify_all();
    }

    // An interface whose object lives on the stack of the call it is lent to: the plug-in counts no
    // references to it.
    template <typename Interface>
    struct Lent : Interface
    {
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
        {
            QUERY_INTERFACE (iid, object, Steinberg::FUnknown::iid, Interface)
            QUERY_INTERFACE (iid, object, Interface::iid, Interface)
            *object = nullptr;
            return Steinberg::kNoInterface;
        }
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
    };

    // The values sent with one block, each a single point at its start.
    struct ValuesForBlock final : Lent<Steinberg::Vst::IParameterChanges>
    {
        struct Value final : Lent<Steinberg::Vst::IParamValueQueue>
        {
            explicit Value (Edit e) : edit (e) {}

            ParamID PLUGIN_API getParameterId() override { return edit.id; }
            Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }
            Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 point, Steinberg::int32& offset, Steinberg::Vst::ParamValue& value) override
            {
                if (point != 0)
                    return Steinberg::kResultFalse;
                offset = 0;
                value = edit.value;
                return Steinberg::kResultOk;
            }
            Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override { return Steinberg::kResultFalse; }

            Edit edit;
        };

        explicit ValuesForBlock (const std::vector<Edit>& edits) : values (edits.begin(), edits.end()) {}

        Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) values.size(); }
        Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
        {
            return juce::isPositiveAndBelow (index, (Steinberg::int32) values.size()) ? &values[(size_t) index] : nullptr;
        }
        Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const ParamID&, Steinberg::int32&) override { return nullptr; }

        std::vector<Value> values;
    };

    // One block of noise through the instance, carrying the values waiting to be sent; a fault
    // when an output sample is not finite.
    void playBlock (int index)
    {
        auto& playing = instance (index);
        std::vector<Edit> sent;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            sent.swap (playing.valuesToSend);
        }
        ValuesForBlock values (sent);

        test::Vst3StereoBlock block (playing.processSetup.processMode, playing.processSetup.maxSamplesPerBlock);
        block.fillWithNoise (noise);
        block.data.inputParameterChanges = &values;

        call ("process", [&] { return playing.processor->process (block.data); });
        if (! block.outputIsFinite())
            addFault ("a sample played was not finite");
    }

    // A restart (with its flags) or a dirty mark (without) from the plug-in, answered alike: both
    // count as restarts inside the host, and take the host's lock or its UI thread as the
    // behaviour says.
    Steinberg::tresult callIntoHost (ComponentHandler& handler, const char* what, std::optional<Steinberg::int32> restartFlags)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (! reachesLocked (handler, what, "entered"))
                return Steinberg::kResultOk;
            auto& restarted = instance (handler.instanceIndex);
            if (restarted.handlerGone)
                faults_.push_back (std::string (what) + " began after the host had taken the handler back");
            ++restarted.restartsInside;
            ++waitingRestarts;
            changed.notify_all();
        }

        const bool locked = behaviour.restartsTakeHostLock && ! isUiThread();
        if (locked)
            hostLock.acquire (*this, "a restart waiting for the host's lock");

        if (behaviour.restartsOnUiThread && ! isUiThread())
        {
            // Handed to the UI thread and waited for, until that thread gets to it; a host
            // abandoned by the watchdog stops waiting.
            auto done = std::make_shared<bool> (false);
            std::unique_lock<std::mutex> lock (mutex);
            uiTasks.push_back ([this, &handler, restartFlags, done]
                               {
                                   answer (handler, restartFlags);
                                   const std::lock_guard<std::mutex> doneLock (mutex);
                                   *done = true;
                               });
            changed.notify_all();
            waitWatched (lock, "a restart waiting for the host's UI thread", [&done] { return *done; });
        }
        else
        {
            answer (handler, restartFlags);
        }

        if (locked)
            hostLock.release (*this);

        const std::lock_guard<std::mutex> lock (mutex);
        --instance (handler.instanceIndex).restartsInside;
        --waitingRestarts;
        changed.notify_all();
        return Steinberg::kResultOk;
    }

    Steinberg::tresult performEdit (int index, ParamID id, Steinberg::Vst::ParamValue value)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            edits_.push_back ({ id, value });
            if (! isUiThread())
                faults_.push_back ("performEdit off the host's UI thread");
            if (instance (index).gestures[id] <= 0)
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
            call ("setParamNormalized", [&] { return editController (index).setParamNormalized (id, held); });
            echoing = false;
        }
        return Steinberg::kResultOk;
    }

    void changeGesture (int index, ParamID id, int change)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        instance (index).gestures[id] += change;
    }

    const Behaviour behaviour;

    mutable std::mutex readsMutex; // held across each read of the latency, so that they are kept in the order made
    std::vector<int> latencyReads_;

    mutable std::mutex mutex; // the host's own state below, the UI queue and the calls in flight
    std::condition_variable changed;
    std::deque<std::function<void()>> uiTasks;
    std::map<int, CallInFlight> calls;
    int nextCallId = 0;
    bool stopping = false, abandoned = false, stopPlayer = false, answersAllowed = false;
    long blocksPlayed_ = 0;
    int waitingRestarts = 0, answeredRestarts = 0, restartLatency = -1, answersAfterRelease_ = 0, readPasses = 0;
    std::vector<std::string> faults_;

    HostLock hostLock;
    std::vector<Edit> edits_;

    juce::DynamicLibrary library;
    bool entered = false;
    Steinberg::Vst::HostApplication hostApplication;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
    Steinberg::TUID componentClass {};
    std::vector<std::unique_ptr<Instance>> instances; // made on the UI thread before anything else reads them

    std::thread::id uiThreadId;
    std::thread uiThread;
    std::thread player;
    juce::Random noise { 1 }; // the player's
    std::string longestCallName;
    std::chrono::microseconds longestCallTime { 0 };
    std::thread watchdog; // last: it starts once everything it reads is there
};
} // namespace quorvane::render
