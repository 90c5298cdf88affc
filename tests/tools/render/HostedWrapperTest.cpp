#include "RenderHost.h"

#include "plugin/editor/EditorTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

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
} // namespace

TEST (HostedWrapper, ProcessingAllocatesNothingPerBlockInSteadyState)
{
    struct Case
    {
        const char* what;
        PrivateSettings settings;
    };
    const Case cases[] = {
        { "default", {} },
        { "3 bands, 4x, linear phase", { 8, 2, true } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto plugin = loadStereo();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (applyPrivateSettings (*plugin, c.settings));
        plugin->setNonRealtime (false);
        plugin->prepareToPlay (sampleRate, blockSize);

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
            buffer.clear();
            buffer.setSample (0, 0, 0.5f);
            const test::AllocationCounter counter;
            plugin->processBlock (buffer, midi);
            allocations += counter.allocations();
        }
        EXPECT_EQ (allocations, 0);
        plugin->releaseResources();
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
} // namespace quorvane::render
