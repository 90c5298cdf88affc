#include "DirectVst3Host.h"
#include "RenderHost.h"

#include "plugin/editor/EditorTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// The framework's VST3 wrapper as compiled into the built module, driven through JUCE's own VST3
// hosting the way a host drives it.
namespace quorvane::render
{
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    std::unique_ptr<juce::AudioPluginInstance> loadStereo()
    {
        auto loaded = loadPlugin (builtPluginBundle(), sampleRate, blockSize);
        EXPECT_NE (loaded.instance, nullptr) << loaded.error;
        if (loaded.instance == nullptr)
            return nullptr;

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        loaded.instance->setBusesLayout (layout);
        return std::move (loaded.instance);
    }

    bool processFinite (juce::AudioPluginInstance& plugin, int blocks)
    {
        juce::Random random (7);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        bool finite = true;
        for (int b = 0; b < blocks; ++b)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);
            plugin.processBlock (buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    finite = finite && std::isfinite (buffer.getSample (channel, i));
        }
        return finite;
    }

    // The module's own bytes within the host's saved state, and the way back.
    struct HostState
    {
        std::unique_ptr<juce::XmlElement> xml;
        juce::MemoryBlock component;

        static HostState of (juce::AudioPluginInstance& plugin)
        {
            juce::MemoryBlock state;
            plugin.getStateInformation (state);
            HostState result;
            result.xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
            if (auto* component = result.xml != nullptr ? result.xml->getChildByName ("IComponent") : nullptr)
                result.component.fromBase64Encoding (component->getAllSubText());
            return result;
        }

        void restoreInto (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentBytes) const
        {
            auto copy = std::make_unique<juce::XmlElement> (*xml);
            auto* component = copy->getChildByName ("IComponent");
            component->deleteAllTextElements();
            component->addTextElement (componentBytes.toBase64Encoding());
            juce::MemoryBlock state;
            juce::AudioProcessor::copyXmlToBinary (*copy, state);
            plugin.setStateInformation (state.getData(), (int) state.getSize());
        }
    };

    // Counts the host's answers to the plug-in's restartComponent: JUCE's host re-reads the
    // parameters and announces changed parameter information.
    struct RestartCounter : juce::AudioProcessorListener
    {
        explicit RestartCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~RestartCounter() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            restarts += details.parameterInfoChanged;
        }

        juce::AudioProcessor& processor;
        int restarts = 0;
    };

    // A transport that a host can start and stop between blocks.
    struct Transport final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo position;
            position.setIsPlaying (playing);
            return position;
        }

        bool playing = false;
    };
} // namespace

TEST (HostedWrapper, ProcessingAllocatesNothingPerBlockInSteadyState)
{
    struct Case
    {
        const char* what;
        PrivateSettings settings;
        bool steppedValuesEveryBlock = false; // "Enable" and the bypass between their steps, playing
    };
    const Case cases[] = {
        { "default", {} },
        { "3 bands, 4x, linear phase", { 8, 2, true } },
        { "stepped values in every block", {}, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto plugin = loadStereo();
        ASSERT_NE (plugin, nullptr);
        // While the transport runs, values reach the processor in the blocks only.
        Transport transport;
        transport.playing = c.steppedValuesEveryBlock;
        plugin->setPlayHead (&transport);
        auto* enable = findParameter (*plugin, "Enable");
        auto* bypass = plugin->getBypassParameter();
        ASSERT_NE (enable, nullptr);
        ASSERT_NE (bypass, nullptr);
        ASSERT_TRUE (applyPrivateSettings (*plugin, c.settings));
        prepareSettled (*plugin, sampleRate, blockSize, true);

        // Let the engine finish its builds and the first blocks settle.
        for (int i = 0; i < 20; ++i)
        {
            EXPECT_TRUE (processFinite (*plugin, 5));
            test::pumpMessages (10);
        }

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        std::int64_t allocations = 0;
        for (int b = 0; b < 100; ++b)
        {
            if (c.steppedValuesEveryBlock)
            {
                enable->setValue (b % 2 == 0 ? 0.3f : 0.61f);
                bypass->setValue (b % 4 == 3 ? 0.86f : 0.19f);
            }
            buffer.clear();
            buffer.setSample (0, 0, 0.5f);
            const test::AllocationCounter counter;
            plugin->processBlock (buffer, midi);
            allocations += counter.allocations();
        }
        EXPECT_EQ (allocations, 0);
        plugin->releaseResources();
        plugin->setPlayHead (nullptr);
    }
}

// The wrapper ends the module's state with a trailer of its own after the plug-in's chunk: eight
// zero bytes, its private data (the bypass), that data's 64-bit size and the text
// "JUCEPrivateData". Damage anywhere in the trailer costs at most the bypass: the chunk, which
// states its own length, is restored whole.
TEST (HostedWrapper, DamagedPrivateDataTrailerIsSurvived)
{
    const auto plugin = loadStereo();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);

    struct Value
    {
        const char* name;
        const char* savedText;
        float other;
        float saved = 0.0f;
        juce::AudioProcessorParameter* parameter = nullptr;
    };
    Value values[] = { { "Band 2 Push", "70 %", 0.2f }, { "Input Gain", "-3 dB", 0.9f } };
    for (auto& v : values)
    {
        ASSERT_TRUE (setParameterFromText (*plugin, v.name, v.savedText));
        v.parameter = findParameter (*plugin, v.name);
        ASSERT_NE (v.parameter, nullptr);
        v.saved = v.parameter->getValue();
        ASSERT_GT (std::abs (v.saved - v.other), 0.01f);
    }
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);

    const auto saved = HostState::of (*plugin);
    ASSERT_NE (saved.xml, nullptr);

    const juce::String identifier ("JUCEPrivateData");
    const auto size = saved.component.getSize();
    const auto* bytes = static_cast<const char*> (saved.component.getData());
    ASSERT_GT (size, (size_t) identifier.length() + 16 + 9);
    ASSERT_EQ (juce::String (bytes + size - (size_t) identifier.length(), (size_t) identifier.length()), identifier);
    ASSERT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    const auto trailerStart = 8 + (size_t) juce::ByteOrder::littleEndianInt (bytes + 4) + 1;
    ASSERT_LT (trailerStart, size - (size_t) identifier.length() - 16);

    const auto restoreFrom = [&] (const juce::MemoryBlock& component)
    {
        for (auto& v : values)
            v.parameter->setValueNotifyingHost (v.other);
        bypass->setValueNotifyingHost (0.0f);
        saved.restoreInto (*plugin, component);
    };

    for (auto position = trailerStart; position < size; ++position)
    {
        for (const auto damage : { 0xff, 0x01, 0x80 })
        {
            SCOPED_TRACE (juce::String ("byte ") + juce::String ((int) (position - trailerStart)) + " of the trailer ^ " + juce::String (damage));
            auto damaged = saved.component;
            static_cast<char*> (damaged.getData())[position] ^= (char) damage;

            restoreFrom (damaged);

            for (const auto& v : values)
                EXPECT_NEAR (v.parameter->getValue(), v.saved, 1.0e-6f) << v.name;
            EXPECT_TRUE (processFinite (*plugin, 2));
        }
    }

    // The undamaged state restores the bypass too.
    restoreFrom (saved.component);
    for (const auto& v : values)
        EXPECT_NEAR (v.parameter->getValue(), v.saved, 1.0e-6f) << v.name;
    EXPECT_EQ (bypass->getValue(), 1.0f);
    plugin->releaseResources();
}

// Two instances restored one after the other, one destroyed at once: each takes the preset's
// values and plays on. Without an attached run loop the host is asked to restart from within the
// restore as before (JUCE's host expects its calls on its own thread).
TEST (HostedWrapper, RestoringStatesIntoTwoInstancesKeepsBothWorking)
{
    const auto first = loadStereo();
    auto second = loadStereo();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    ASSERT_TRUE (setParameterFromText (*first, "Band 2 Push", "70 %"));
    const auto preset = HostState::of (*first);
    ASSERT_NE (preset.xml, nullptr);
    auto* push = findParameter (*first, "Band 2 Push");
    ASSERT_NE (push, nullptr);
    const auto presetValue = push->getValue();
    push->setValueNotifyingHost (0.2f);
    test::pumpMessages (50);

    preset.restoreInto (*first, preset.component);
    preset.restoreInto (*second, preset.component);
    EXPECT_FLOAT_EQ (findParameter (*second, "Band 2 Push")->getValue(), presetValue);
    second.reset();

    test::pumpMessages (200);
    EXPECT_FLOAT_EQ (push->getValue(), presetValue);
    first->prepareToPlay (sampleRate, blockSize);
    EXPECT_TRUE (processFinite (*first, 4));
    first->releaseResources();
}

// JUCE's own VST3 hosting reads the latency as it prepares the plug-in, after setupProcessing and
// before setActive(true): prepared again at another rate, it reads the latency the settings have
// there at once, not the one of the rate it ran at before.
TEST (HostedWrapper, PreparedAtAnotherRateTheHostReadsTheLatencyThereAtOnce)
{
    const auto plugin = loadStereo();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (applyPrivateSettings (*plugin, { 1, 0, true })); // two bands, linear phase
    plugin->prepareToPlay (sampleRate, blockSize);
    EXPECT_EQ (plugin->getLatencySamples(), 2304);
    EXPECT_TRUE (processFinite (*plugin, 4));

    for (const auto& [rate, latency] : { std::pair { 96000.0, 4608 }, { 44100.0, 2117 }, { sampleRate, 2304 } })
    {
        SCOPED_TRACE (rate);
        plugin->releaseResources();
        plugin->prepareToPlay (rate, blockSize);
        EXPECT_EQ (plugin->getLatencySamples(), latency);
        EXPECT_TRUE (processFinite (*plugin, 4));
    }
    plugin->releaseResources();
}

// Hosts may restore a state while holding a lock that their restartComponent waits for (Ardour
// loading a user preset). With the editor open the host's run loop drives the module's messages,
// and the restart comes from there once the restore has returned, never from within it.
TEST (HostedWrapper, WithTheEditorOpenTheRestoreRestartsTheComponentAfterwards)
{
    QUORVANE_SKIP_WITHOUT_DISPLAY();
    const auto plugin = loadStereo();
    ASSERT_NE (plugin, nullptr);
    const std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    const test::OnDesktop window (*editor);
    test::pumpMessages (200);

    ASSERT_TRUE (setParameterFromText (*plugin, "Band 2 Push", "70 %"));
    const auto preset = HostState::of (*plugin);
    ASSERT_NE (preset.xml, nullptr);
    auto* push = findParameter (*plugin, "Band 2 Push");
    ASSERT_NE (push, nullptr);
    const auto presetValue = push->getValue();
    push->setValueNotifyingHost (0.2f);
    test::pumpMessages (50);

    const RestartCounter restarts (*plugin);
    preset.restoreInto (*plugin, preset.component);
    EXPECT_EQ (restarts.restarts, 0);
    EXPECT_TRUE (test::pumpMessagesUntil ([&restarts] { return restarts.restarts >= 1; }));
    EXPECT_FLOAT_EQ (push->getValue(), presetValue);
}

// A stepped parameter (a switch, a choice, the bypass) keeps whatever normalised value a host sets,
// and the host is told nothing back: no edit, which a host that holds its values at its own
// resolution would echo without end. The plug-in plays the nearest step. A restored state gives
// "Enable" back as it was saved (in single precision, as the plug-in holds it); the "Mode" a host
// sees and the wrapper's bypass are saved as their steps and come back as those; every continuous
// parameter on its own grid.
TEST (HostedWrapper, SteppedParametersKeepWhatTheHostSet)
{
    DirectVst3Host host;
    ASSERT_TRUE (host.isLoaded()) << host.error;
    auto& controller = host.editController();
    const auto idOf = [&] (const char* title)
    {
        const auto info = host.findParameter (title);
        EXPECT_TRUE (info.has_value()) << title;
        return info.has_value() ? info->id : Steinberg::Vst::kNoParamId;
    };

    struct Set
    {
        const char* title;
        double sent;
    };
    const Set sets[] = {
        { "Enable", 0.61 }, { "Enable", 0.442944 }, { "Enable", 0.5 }, { "Enable", 0.0 },
        { "Mode", 0.61 },   { "Mode", 0.06 },       { "Mode", 0.97 },  { "Mode", 0.13 },
        { "Bypass", 0.859052 }, { "Bypass", 0.194536 }, { "Bypass", 1.0 },
        { "Band 1 Push", 0.12345 },
    };
    for (const auto& set : sets)
    {
        SCOPED_TRACE (juce::String (set.title) + " set to " + juce::String (set.sent));
        const auto id = idOf (set.title);
        host.edits().clear();
        EXPECT_EQ (controller.setParamNormalized (id, set.sent), Steinberg::kResultOk);
        EXPECT_EQ (controller.getParamNormalized (id), set.sent);
        EXPECT_TRUE (host.edits().empty());
    }

    // Saved with one value, set to another (of the same step or not), restored.
    struct Restore
    {
        const char* title;
        double saved, other, restored;
    };
    const Restore restores[] = {
        { "Enable", 0.2, 0.86, (float) 0.2 }, { "Enable", 0.611607, 0.859052, (float) 0.611607 }, { "Enable", 0.442944, 0.194536, (float) 0.442944 },
        { "Mode", 0.3, 0.7, 0.25 },   { "Mode", 0.61, 0.64, 0.625 },
        { "Bypass", 0.2, 0.86, 0.0 }, { "Bypass", 0.7, 0.9, 1.0 },
    };
    struct Read
    {
        double value;
        Steinberg::int32 stepCount;
        bool keptExactly;
    };
    const auto readAll = [&]
    {
        std::vector<Read> values;
        for (Steinberg::int32 i = 0; i < controller.getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            controller.getParameterInfo (i, info);
            const auto title = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title)));
            values.push_back ({ controller.getParamNormalized (info.id), info.stepCount, title == "Enable" });
        }
        return values;
    };
    for (const auto& restore : restores)
    {
        SCOPED_TRACE (juce::String (restore.title) + " saved at " + juce::String (restore.saved) + ", then "
                      + juce::String (restore.other));
        const auto id = idOf (restore.title);
        controller.setParamNormalized (id, restore.saved);
        const auto state = host.saveState();
        const auto saved = readAll();
        controller.setParamNormalized (id, restore.other);

        EXPECT_TRUE (host.restoreState (*state));
        EXPECT_EQ (controller.getParamNormalized (id), restore.restored);
        // The others too: "Enable" exactly, the other steps as their steps, continuous parameters
        // on their 0.001 grid.
        const auto restored = readAll();
        ASSERT_EQ (restored.size(), saved.size());
        for (size_t i = 0; i < saved.size(); ++i)
        {
            const auto steps = (double) saved[i].stepCount;
            if (saved[i].keptExactly)
                EXPECT_EQ (restored[i].value, (float) saved[i].value) << "parameter " << i;
            else if (steps > 0)
                EXPECT_EQ (restored[i].value, std::round (saved[i].value * steps) / steps) << "parameter " << i;
            else
                EXPECT_NEAR (restored[i].value, saved[i].value, 0.001) << "parameter " << i;
        }
    }
    EXPECT_TRUE (host.edits().empty());
    EXPECT_TRUE (host.faults().empty());
}

// The validator's state test in varying orders: values set anywhere between the steps, states saved
// and restored, in seeded random orders, with a block processed after each step (the transport
// sometimes running, when the processor takes values from the blocks only) as a host keeps doing.
// The host's own copy of every parameter holds what it set, and after each restore every parameter
// has the value it had when that state was saved: "Enable" exactly, the host's "Mode" and the
// bypass as their steps, continuous parameters on their own grid.
TEST (HostedWrapper, RandomOrdersOfSetSaveAndRestoreKeepTheHostsValues)
{
    for (int seed = 1; seed <= 15; ++seed)
    {
        SCOPED_TRACE ("seed " + juce::String (seed));
        const auto plugin = loadStereo();
        ASSERT_NE (plugin, nullptr);
        Transport transport;
        plugin->setPlayHead (&transport);
        plugin->prepareToPlay (sampleRate, blockSize);
        const auto& parameters = plugin->getParameters();
        juce::Random random (seed);

        struct Saved
        {
            juce::MemoryBlock state;
            std::vector<float> values;
        };
        std::vector<Saved> saves;
        const auto valuesNow = [&]
        {
            std::vector<float> values;
            for (auto* parameter : parameters)
                values.push_back (parameter->getValue());
            return values;
        };

        for (int step = 0; step < 40; ++step)
        {
            const auto what = random.nextInt (4);
            if (what < 2)
            {
                auto* parameter = parameters[random.nextInt (parameters.size())];
                const auto sent = random.nextFloat();
                parameter->setValue (sent);
                SCOPED_TRACE (parameter->getName (64) + " set to " + juce::String (sent));
                EXPECT_EQ (parameter->getValue(), sent);
            }
            else if (what == 2)
            {
                Saved saved;
                plugin->getStateInformation (saved.state);
                saved.values = valuesNow();
                saves.push_back (std::move (saved));
            }
            else if (! saves.empty())
            {
                const auto& saved = saves[(size_t) random.nextInt ((int) saves.size())];
                plugin->setStateInformation (saved.state.getData(), (int) saved.state.getSize());
                const auto values = valuesNow();
                for (size_t i = 0; i < values.size(); ++i)
                {
                    // A continuous parameter plays its value rounded to its own interval and is
                    // restored with that: up to 0.006 of the range for a gain near silence.
                    const auto* parameter = parameters[(int) i];
                    const auto steps = (float) (parameter->getNumSteps() - 1);
                    if (parameter->getName (64) == "Enable")
                        EXPECT_EQ (values[i], saved.values[i]);
                    else if (parameter->isDiscrete())
                        EXPECT_EQ (values[i], std::round (saved.values[i] * steps) / steps) << parameter->getName (64);
                    else
                        EXPECT_NEAR (values[i], saved.values[i], 0.01f) << parameter->getName (64);
                }
            }

            transport.playing = random.nextBool();
            EXPECT_TRUE (processFinite (*plugin, 1));
        }
        plugin->releaseResources();
        plugin->setPlayHead (nullptr);
    }
}
} // namespace quorvane::render

namespace quorvane::render
{
// "Enable" switched off while playing gives the input back bit for bit, however the switch came:
// in a block's parameter changes as a DAW's automation sends it (transport running), or through the
// edit controller as by hand (transport stopped). The dry gain's glide lands on exactly 1 and the
// wet gain's on exactly 0. (The modes with more bands take their dry path from the split's bands,
// whose sum is the input only to within rounding, or through an all-pass with minimum phase.)
TEST (HostedWrapper, EnableOffGivesTheInputBackBitForBitHoweverItWasSwitched)
{
    struct Case
    {
        const char* what;
        PrivateSettings settings;
        bool automated;
    };
    const Case cases[] = {
        { "automated", {}, true },
        { "by hand", {}, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto plugin = loadStereo();
        ASSERT_NE (plugin, nullptr);
        Transport transport;
        transport.playing = c.automated;
        plugin->setPlayHead (&transport);
        auto* enable = findParameter (*plugin, "Enable");
        ASSERT_NE (enable, nullptr);
        ASSERT_TRUE (applyPrivateSettings (*plugin, c.settings));
        prepareSettled (*plugin, sampleRate, blockSize, true);
        const auto latency = plugin->getLatencySamples();

        // The input of the last blocks, to compare with the output the latency later.
        juce::Random random (3);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::AudioBuffer<float> history (2, latency + blockSize);
        juce::MidiBuffer midi;
        bool identical = true;
        int differing = 0;
        float largest = 0.0f;
        for (int b = 0; b < 240; ++b)
        {
            if (b == 40)
                enable->setValue (0.0f);
            if (b % 10 == 0)
                test::pumpMessages (1);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, random.nextFloat() - 0.5f);
            for (int channel = 0; channel < 2; ++channel)
            {
                // history: the last latency + blockSize input samples, oldest first.
                auto* h = history.getWritePointer (channel);
                std::memmove (h, h + blockSize, sizeof (float) * (size_t) latency);
                std::memcpy (h + latency, buffer.getReadPointer (channel), sizeof (float) * (size_t) blockSize);
            }
            plugin->processBlock (buffer, midi);

            // Well after the switch (the glides have long landed), the output is the input.
            if (b < 160)
                continue;
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto out = buffer.getSample (channel, i);
                    const auto in = history.getSample (channel, i);
                    if (out != in)
                    {
                        identical = false;
                        ++differing;
                        largest = std::max (largest, std::abs (out - in));
                    }
                }
        }
        EXPECT_TRUE (identical) << differing << " samples differ, by up to " << largest;
        plugin->releaseResources();
        plugin->setPlayHead (nullptr);
    }
}
} // namespace quorvane::render

namespace quorvane::render
{
// With linear phase, an "Enable" switch that a block carries acts on that block's input: its first
// effect on the output comes the reported latency after the block's start, where the compensated
// output of that input is. The engine delays the control sources' modulation along with the audio.
TEST (HostedWrapper, AnAutomatedEnableSwitchActsOnTheInputOfItsBlock)
{
    constexpr int switchBlock = 60;
    const auto render = [] (bool switchOff, int& latency)
    {
        const auto plugin = loadStereo();
        juce::AudioBuffer<float> output (2, 100 * blockSize);
        if (plugin == nullptr)
            return output;
        Transport transport;
        transport.playing = true; // values reach the processor in the blocks only, as automation does
        plugin->setPlayHead (&transport);
        EXPECT_TRUE (applyPrivateSettings (*plugin, { 1, 0, true }));
        prepareSettled (*plugin, sampleRate, blockSize, false); // offline: both renders alike
        // JUCE's host reads the latency before it activates, and takes the new one from the
        // restart that follows.
        EXPECT_TRUE (test::pumpMessagesUntil ([&plugin] { return plugin->getLatencySamples() > 0; }));
        latency = plugin->getLatencySamples();

        juce::Random random (5);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < 100; ++b)
        {
            if (switchOff && b == switchBlock)
                findParameter (*plugin, "Enable")->setValue (0.0f);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, random.nextFloat() - 0.5f);
            plugin->processBlock (buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, b * blockSize, buffer, channel, 0, blockSize);
        }
        plugin->releaseResources();
        plugin->setPlayHead (nullptr);
        return output;
    };

    int latency = 0, switchedLatency = 0;
    const auto steady = render (false, latency);
    const auto switched = render (true, switchedLatency);
    ASSERT_EQ (latency, 2304);
    ASSERT_EQ (switchedLatency, latency);

    int firstDifference = -1;
    for (int i = 0; i < steady.getNumSamples() && firstDifference < 0; ++i)
        for (int channel = 0; channel < 2; ++channel)
            if (steady.getSample (channel, i) != switched.getSample (channel, i))
                firstDifference = i;
    EXPECT_GE (firstDifference, switchBlock * blockSize + latency);
    EXPECT_LE (firstDifference, switchBlock * blockSize + latency + 1);
}
} // namespace quorvane::render
