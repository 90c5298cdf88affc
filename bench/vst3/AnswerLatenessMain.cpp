// How long a plain host's answer to the plug-in's restart takes, from the plug-in's side (the host's
// restartComponent entered until it returns), on a machine loaded with busy threads: the figure
// that the wait of a host taking its handler back (HostHandler::defaultAnswerBound) must cover.
// The host answers as Ardour does, on the thread that brings the restart, reading every parameter
// back (the count, each one's info, value and text), and then does work of its own for as long as
// asked (a host that recomputes its latencies, say), busy on a core as the load around it is.
//   quorvane_answer_lateness [rounds per case, default 300] [loads as multiples of the cores,
//                            default 0,3,6] [the answer's own work in ms, default 0,5]
// Prints, per load and work, the median, 99th and 99.9th percentiles and the longest answer in ms.

#include "RenderHost.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Answers each restart by reading the controller back, and records how long that took.
struct ReadingHost final : Steinberg::Vst::IComponentHandler
{
    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }

    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override
    {
        const auto began = Clock::now();
        const auto count = controller->getParameterCount();
        for (Steinberg::int32 i = 0; i < count; ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) != Steinberg::kResultOk)
                continue;
            const auto value = controller->getParamNormalized (info.id);
            Steinberg::Vst::String128 text {};
            controller->getParamStringByValue (info.id, value, text);
        }
        while (Clock::now() - began < work)
            ;
        const auto took = Clock::now() - began;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            answers.push_back (std::chrono::duration<double, std::milli> (took).count());
        }
        answered.notify_all();
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        QUERY_INTERFACE (iid, object, Steinberg::FUnknown::iid, Steinberg::Vst::IComponentHandler)
        QUERY_INTERFACE (iid, object, Steinberg::Vst::IComponentHandler::iid, Steinberg::Vst::IComponentHandler)
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::Vst::IEditController* controller = nullptr;
    std::chrono::microseconds work { 0 }; // set between rounds
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<double> answers; // ms, with mutex
};

// Busy threads at the scheduler's normal priority, as other programs load a machine.
class Load
{
public:
    explicit Load (unsigned threads)
    {
        for (unsigned t = 0; t < threads; ++t)
            busy.emplace_back ([this]
            {
                while (! stop.load (std::memory_order_relaxed))
                    ;
            });
    }

    ~Load()
    {
        stop.store (true);
        for (auto& thread : busy)
            thread.join();
    }

private:
    std::atomic<bool> stop { false };
    std::vector<std::thread> busy;
};

double percentile (std::vector<double> values, double fraction)
{
    std::sort (values.begin(), values.end());
    const auto at = std::min (values.size() - 1, (size_t) (fraction * (double) (values.size() - 1) + 0.5));
    return values[at];
}

int run (int rounds, const std::vector<int>& loads, const std::vector<int>& works)
{
    juce::DynamicLibrary library;
    juce::Array<juce::File> modules;
    quorvane::render::builtPluginBundle().getChildFile ("Contents").findChildFiles (modules, juce::File::findFiles, true, "*.so");
    if (modules.isEmpty() || ! library.open (modules.getFirst().getFullPathName()))
    {
        std::fprintf (stderr, "no built module\n");
        return 1;
    }

    const auto entry = reinterpret_cast<bool (*) (void*)> (library.getFunction ("ModuleEntry"));
    const auto exitModule = reinterpret_cast<bool (*)()> (library.getFunction ("ModuleExit"));
    const auto getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*) ()> (library.getFunction ("GetPluginFactory"));
    if (entry == nullptr || exitModule == nullptr || getFactory == nullptr || ! entry (library.getNativeHandle()))
    {
        std::fprintf (stderr, "the module's entry points failed\n");
        return 1;
    }

    Steinberg::Vst::HostApplication hostApplication;
    int result = 1;
    {
        auto factory = Steinberg::owned (getFactory());
        Steinberg::TUID componentClass {};
        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info;
            if (factory->getClassInfo (i, &info) == Steinberg::kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                std::memcpy (componentClass, info.cid, sizeof (Steinberg::TUID));
        }

        const auto create = [&factory] (const Steinberg::TUID id, const Steinberg::TUID iid)
        {
            void* object = nullptr;
            factory->createInstance (id, iid, &object);
            return static_cast<Steinberg::FUnknown*> (object);
        };
        auto component = Steinberg::owned (static_cast<Steinberg::Vst::IComponent*> (create (componentClass, Steinberg::Vst::IComponent::iid)));
        Steinberg::TUID controllerClass {};
        component->initialize (&hostApplication);
        component->getControllerClassId (controllerClass);
        auto controller = Steinberg::owned (static_cast<Steinberg::Vst::IEditController*> (create (controllerClass, Steinberg::Vst::IEditController::iid)));
        controller->initialize (&hostApplication);
        Steinberg::FUnknownPtr<Steinberg::Vst::IConnectionPoint> componentPoint (component), controllerPoint (controller);
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);

        ReadingHost host;
        host.controller = controller.get();
        controller->setComponentHandler (&host);

        auto state = Steinberg::owned (new Steinberg::MemoryStream());
        component->getState (state);

        std::printf ("%u cores; %d restarts per load, each answered by reading %d parameters back\n",
                     std::thread::hardware_concurrency(), rounds, (int) controller->getParameterCount());
        std::printf ("busy threads  work ms  median ms  p99 ms  p99.9 ms  longest ms\n");
        result = 0;
        for (const auto multiple : loads)
            for (const auto workMs : works)
        {
            host.work = std::chrono::milliseconds (workMs);
            const auto threads = (unsigned) multiple * std::thread::hardware_concurrency();
            const Load load (threads);
            {
                const std::lock_guard<std::mutex> lock (host.mutex);
                host.answers.clear();
            }
            for (int round = 0; round < rounds; ++round)
            {
                // Every restore of the controller asks for a values restart, made on the module's
                // thread for calls into the host (this host lends it no run loop).
                state->seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
                controller->setComponentState (state);
                std::unique_lock<std::mutex> lock (host.mutex);
                if (! host.answered.wait_for (lock, std::chrono::seconds (60), [&] { return (int) host.answers.size() > round; }))
                {
                    std::fprintf (stderr, "no restart came within a minute\n");
                    result = 1;
                    break;
                }
            }

            const std::lock_guard<std::mutex> lock (host.mutex);
            if (host.answers.empty())
                break;
            std::printf ("%12u  %7d  %9.3f  %6.3f  %8.3f  %10.3f\n", threads, workMs, percentile (host.answers, 0.5),
                         percentile (host.answers, 0.99), percentile (host.answers, 0.999),
                         *std::max_element (host.answers.begin(), host.answers.end()));
            std::fflush (stdout);
        }

        controller->setComponentHandler (nullptr);
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
        controller->terminate();
        component->terminate();
    }
    exitModule();
    library.close();
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 300;
    const auto numbers = [] (const char* list)
    {
        std::vector<int> parsed;
        for (const auto& number : juce::StringArray::fromTokens (list, ",", ""))
            parsed.push_back (std::max (0, number.getIntValue()));
        return parsed;
    };
    return run (rounds, numbers (argc > 2 ? argv[2] : "0,3,6"), numbers (argc > 3 ? argv[3] : "0,5"));
}
