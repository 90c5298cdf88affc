// The built VST3 module as a host loads it: opened, entered, its processors and controllers made,
// played on audio threads of their own while the host thread restores states, then taken down in
// varying orders, the module left and unloaded; many times in a row. Meant for the sanitizers
// (scripts/sanitize, scripts/sanitize thread): a module that leaves a thread running, frees what
// a thread of its own still uses, or crashes at exit fails here. A short run by default;
// QUORVANE_STRESS_SECONDS asks for a long one.

#include "plugin/processor/ProcessorFixtures.h"
#include "support/EnvironmentValue.h"
#include "support/Vst3StereoBlock.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace quorvane
{
namespace
{
    using namespace Steinberg;

    constexpr int blockSize = 256;

    template <typename Interface>
    IPtr<Interface> queried (FUnknown* object)
    {
        Interface* result = nullptr;
        if (object != nullptr && object->queryInterface (Interface::iid, (void**) &result) != kResultOk)
            result = nullptr;
        return owned (result);
    }

    // The module's shared object, opened and entered; its factory as a host holds it.
    struct OpenedModule
    {
        using Entry = bool (*) (void*);
        using Exit = bool (*)();
        using GetFactory = IPluginFactory* (*)();

        OpenedModule() : handle (dlopen (QUORVANE_VST3_MODULE_FILE, RTLD_NOW | RTLD_LOCAL))
        {
            if (handle == nullptr)
                return;
            exit = reinterpret_cast<Exit> (dlsym (handle, "ModuleExit"));
            const auto entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry"));
            const auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
            entered = entry != nullptr && exit != nullptr && getFactory != nullptr && entry (handle);
            if (entered)
                factory = owned (getFactory());
        }

        // The factory goes first, then the module is left and closed.
        ~OpenedModule()
        {
            factory = nullptr;
            if (entered)
                exit();
            if (handle != nullptr)
                dlclose (handle);
        }

        // The class of the given category ("Audio Module Class" or "Component Controller Class").
        bool findClass (const char* category, TUID cid) const
        {
            for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
            {
                PClassInfo info {};
                if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0)
                {
                    std::memcpy (cid, info.cid, sizeof (TUID));
                    return true;
                }
            }
            return false;
        }

        void* const handle;
        Exit exit = nullptr;
        bool entered = false;
        IPtr<IPluginFactory> factory;
    };

    // One plug-in instance as a host drives it: processor and controller, connected, prepared,
    // playing on an audio thread of its own until stopped.
    struct Instance
    {
        Instance (const OpenedModule& module, FUnknown* host, juce::Random& random)
            : offline (random.nextBool()), withEditor (random.nextInt (3) == 0)
        {
            TUID processorClass {}, controllerClass {};
            if (! module.findClass (kVstAudioEffectClass, processorClass) || ! module.findClass (kVstComponentControllerClass, controllerClass))
                return;

            void* made = nullptr;
            if (module.factory->createInstance (processorClass, Vst::IComponent::iid, &made) == kResultOk)
                component = owned (static_cast<Vst::IComponent*> (made));
            made = nullptr;
            if (module.factory->createInstance (controllerClass, Vst::IEditController::iid, &made) == kResultOk)
                controller = owned (static_cast<Vst::IEditController*> (made));
            if (component == nullptr || controller == nullptr)
                return;

            componentReady = component->initialize (host) == kResultOk;
            controllerReady = controller->initialize (host) == kResultOk;
            processor = queried<Vst::IAudioProcessor> (component);
            componentPoint = queried<Vst::IConnectionPoint> (component);
            controllerPoint = queried<Vst::IConnectionPoint> (controller);
            if (processor == nullptr || componentPoint == nullptr || controllerPoint == nullptr)
                return;
            connected = componentPoint->connect (controllerPoint) == kResultOk && controllerPoint->connect (componentPoint) == kResultOk;

            Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
            processor->setBusArrangements (&stereo, 1, &stereo, 1);
            component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
            component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
            Vst::ProcessSetup setup { offline ? Vst::kOffline : Vst::kRealtime, Vst::kSample32, blockSize,
                                      random.nextBool() ? 48000.0 : 44100.0 };
            prepared = processor->setupProcessing (setup) == kResultOk && component->setActive (true) == kResultOk;

            if (withEditor)
                view = owned (controller->createView (Vst::ViewType::kEditor));
        }

        bool isReady() const { return componentReady && controllerReady && connected && prepared; }

        void startPlaying (int seed)
        {
            processor->setProcessing (true);
            audio = std::thread ([this, seed]
                                 {
                                     test::Vst3StereoBlock block (offline ? Vst::kOffline : Vst::kRealtime, blockSize);
                                     juce::Random random (seed);
                                     while (! stop)
                                     {
                                         block.fillWithNoise (random);
                                         finite = processor->process (block.data) == kResultOk && block.outputIsFinite() && finite;
                                         played.signal();
                                     }
                                 });
        }

        // Once the audio thread has played at least one block; false if it never did (a hang).
        bool stopPlaying()
        {
            const bool playedOnce = played.wait (60000);
            stop = true;
            if (audio.joinable())
                audio.join();
            processor->setProcessing (false);
            return playedOnce;
        }

        // The host thread restores a state as a host does on opening a session or a preset, and
        // hands it to the controller too (which only reads the processor's parameters back).
        bool restore (const juce::MemoryBlock& chunk)
        {
            auto stream = owned (new MemoryStream (const_cast<void*> (chunk.getData()), (TSize) chunk.getSize()));
            const bool restored = component->setState (stream) == kResultOk;
            stream->seek (0, IBStream::kIBSeekSet, nullptr);
            controller->setComponentState (stream);
            return restored;
        }

        bool saveAndRestore()
        {
            auto stream = owned (new MemoryStream());
            if (component->getState (stream) != kResultOk)
                return false;
            stream->seek (0, IBStream::kIBSeekSet, nullptr);
            return component->setState (stream) == kResultOk;
        }

        // Takes the instance down in one of the orders hosts use; some deactivate first, some
        // let the controller outlive the processor, some the other way round.
        void takeDown (int order)
        {
            view = nullptr;
            if (order % 2 == 0)
                component->setActive (false);
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
            componentPoint = nullptr;
            controllerPoint = nullptr;
            processor = nullptr;

            if (order / 2 % 2 == 0)
            {
                component->terminate();
                component = nullptr;
                controller->terminate();
                controller = nullptr;
            }
            else
            {
                controller->terminate();
                controller = nullptr;
                component->terminate();
                component = nullptr;
            }
        }

        const bool offline, withEditor;
        IPtr<Vst::IComponent> component;
        IPtr<Vst::IEditController> controller;
        IPtr<Vst::IAudioProcessor> processor;
        IPtr<Vst::IConnectionPoint> componentPoint, controllerPoint;
        IPtr<IPlugView> view;
        bool componentReady = false, controllerReady = false, connected = false, prepared = false;

        std::thread audio;
        std::atomic<bool> stop { false }, finite { true };
        juce::WaitableEvent played { true };
    };

    // Whether the module's code is still mapped after it was closed.
    bool isStillLoaded()
    {
        auto* handle = dlopen (QUORVANE_VST3_MODULE_FILE, RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr)
            dlclose (handle);
        return handle != nullptr;
    }
} // namespace

TEST (Vst3ModuleThreads, LoadPlayRestoreAndUnloadManyTimesInVaryingOrders)
{
    const auto seconds = test::environmentValue ("QUORVANE_STRESS_SECONDS", 3);
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * seconds;

    std::vector<juce::MemoryBlock> states;
    for (int mode = 0; mode < 9; ++mode)
        states.push_back (test::settingsChunk (mode, mode % 3, mode % 2 == 1));

    const auto host = owned (new Vst::HostApplication());
    ASSERT_FALSE (isStillLoaded());

    int round = 0;
    for (; round < 3 || juce::Time::getMillisecondCounterHiRes() < end; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        juce::Random random (round);
        {
            const OpenedModule module;
            ASSERT_NE (module.handle, nullptr) << dlerror();
            ASSERT_TRUE (module.entered);
            ASSERT_NE (module.factory, nullptr);

            std::vector<std::unique_ptr<Instance>> instances;
            const int count = 1 + random.nextInt (3);
            for (int i = 0; i < count; ++i)
            {
                instances.push_back (std::make_unique<Instance> (module, host, random));
                ASSERT_TRUE (instances.back()->isReady());
                instances.back()->startPlaying (round * 10 + i);
            }

            // States restored while the instances play: each a mode load on the module's message
            // thread, some still in flight when the instance goes.
            const int restores = random.nextInt (6);
            for (int r = 0; r < restores; ++r)
            {
                auto& instance = *instances[(size_t) random.nextInt (count)];
                EXPECT_TRUE (random.nextInt (4) == 0 ? instance.saveAndRestore()
                                                     : instance.restore (states[(size_t) random.nextInt ((int) states.size())]));
            }

            while (! instances.empty())
            {
                const auto which = (size_t) random.nextInt ((int) instances.size());
                auto& instance = *instances[which];
                EXPECT_TRUE (instance.stopPlaying());
                EXPECT_TRUE (instance.finite);
                instance.takeDown (random.nextInt (4));
                instances.erase (instances.begin() + (std::ptrdiff_t) which);
            }
        }
        EXPECT_FALSE (isStillLoaded());
    }
    RecordProperty ("rounds", round);
}
} // namespace quorvane
