#include "engine/runtime/EngineFixtures.h"
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/reverb/DataModelConvolutionDevice.h"
#include "runtime/media/SampleDataCache.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"
#include "support/SampleFileFixtures.h"
#include "units/reverb/SynthConvolutionDevice.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace tarvex::test
{
namespace
{
using ConvolutionDataManager::ready;

// Offline unless told otherwise, so that each block waits for the job as a render does (once it
// has asked).
struct IrVerb : RuntimeDevice<DataModelConvolutionDevice>
{
    explicit IrVerb (bool offline = true) : RuntimeDevice (8000) { context.nonRealtime = offline; }

    void settle (int samples, Frame in = {})
    {
        for (int i = 0; i < samples; ++i)
            sample (in);
    }

    SynthConvolutionDevice& verb() { return dynamic_cast<SynthConvolutionDevice&> (*unit); }
};

// A one-frame response of full scale (as 16-bit PCM stores it) at 48 kHz.
juce::String unitResponse (const TemporaryFolder& folder)
{
    return folder.write ("unit.wav", makeWav ({ .numChannels = 1, .numFrames = 1, .sample = [] (int, int) { return 1.0f; } }))
        .getFullPathName();
}
constexpr float unitTap = 32767.0f / 32768.0f;

// The wet path alone, through the unit response after a pre-delay.
void playWetUnitResponse (IrVerb& verb, const TemporaryFolder& folder, float preDelaySeconds)
{
    verb.set (verb.device.getNormalise(), false);
    verb.set (verb.device.getSampleFile(), unitResponse (folder));
    verb.set (verb.device.getPreDelay().getTimeValue(), preDelaySeconds);
    verb.set (verb.device.getDryWet().generic, 1.0f);
    verb.block();
}
} // namespace

TEST (SynthConvolutionDevice, PreDelayBufferHoldsFiveSecondsAndABlock)
{
    IrVerb verb;
    EXPECT_EQ (verb.verb().getPreDelayCapacity(), 241024);
}

TEST (SynthConvolutionDevice, WithoutAResponseOnlyTheDryShareRemains)
{
    const TemporaryFolder folder;
    for (const juce::String& file : { juce::String(), folder.path ("missing.wav") })
    {
        for (const float x : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
        {
            IrVerb verb;
            verb.set (verb.device.getSampleFile(), file);
            verb.set (verb.device.getDryWet().generic, x);
            verb.block();
            verb.settle (4800, { 0.5f, -0.5f });
            const auto out = verb.sample ({ 0.5f, -0.5f });
            EXPECT_NEAR (out.left, 0.5f * std::min (2.0f - 2.0f * x, 1.0f), 1e-5f) << x;
            EXPECT_NEAR (out.right, -0.5f * std::min (2.0f - 2.0f * x, 1.0f), 1e-5f) << x;
        }
    }
}

TEST (SynthConvolutionDevice, UnitResponseMakesTheWetPathTheInput)
{
    const TemporaryFolder folder;
    const auto path = unitResponse (folder);

    for (const auto& [x, dry, wet] : { std::tuple { 1.0f, 0.0f, 1.0f }, std::tuple { 0.5f, 1.0f, 1.0f }, std::tuple { 0.0f, 1.0f, 0.0f } })
    {
        IrVerb verb;
        verb.set (verb.device.getNormalise(), false);
        verb.set (verb.device.getSampleFile(), path);
        verb.set (verb.device.getDryWet().generic, x);
        verb.block();
        verb.settle (4800);
        ASSERT_EQ (verb.device.getJob()->getState(), ready);

        for (int i = 0; i < 100; ++i)
        {
            const float in = std::sin ((float) i * 0.3f);
            const auto out = verb.sample ({ in, -in });
            ASSERT_NEAR (out.left, dry * in + wet * unitTap * in, 1e-4f) << x << " " << i;
            ASSERT_NEAR (out.right, -(dry * in + wet * unitTap * in), 1e-4f) << x << " " << i;
        }
    }
}

TEST (SynthConvolutionDevice, PreDelayGlidesToItsLengthAndIsHeldAtFiveSeconds)
{
    const TemporaryFolder folder;
    IrVerb verb;
    playWetUnitResponse (verb, folder, 0.01f);
    verb.settle (200000);
    EXPECT_NEAR (verb.verb().getSmoothedPreDelaySeconds(), 0.01f, 1e-6f);

    std::vector<float> out;
    for (int i = 0; i < 1000; ++i)
        out.push_back (verb.sample ({ i == 0 ? 1.0f : 0.0f, 0.0f }).left);
    EXPECT_EQ (std::max_element (out.begin(), out.end()) - out.begin(), 480);
    EXPECT_NEAR (out[480], unitTap, 1e-3f);

    verb.set (verb.device.getPreDelay().getTempoSync(), true);
    verb.set (verb.device.getPreDelay().getNoteValue(), 0);  // a whole note: 2 s at 120 BPM
    verb.set (verb.device.getPreDelay().getNoteFactor(), 3);
    verb.block();
    EXPECT_EQ (verb.verb().getPreDelaySeconds(), 5.0f);
}

// A voice start leaves nothing of the earlier voice: the pre-delay buffer reads as cleared until
// it is written again, and the convolvers start from silence; the next input comes through at the
// pre-delay as in a new device.
TEST (SynthConvolutionDevice, AVoiceStartSilencesWhatThePreDelayHeld)
{
    const TemporaryFolder folder;
    IrVerb verb;
    playWetUnitResponse (verb, folder, 0.1f);
    for (int i = 0; i < 250000; ++i)
        verb.sample ({ std::sin ((float) i * 0.01f) + 0.5f, -0.5f });
    ASSERT_NEAR (verb.verb().getSmoothedPreDelaySeconds(), 0.1f, 1e-6f);

    runCommand (*verb.unit, CommandIndex::resetState);
    verb.block();
    std::vector<float> left, right;
    for (int i = 0; i < 6000; ++i)
    {
        const auto out = verb.sample ({ i == 100 ? 1.0f : 0.0f, 0.0f });
        left.push_back (out.left);
        right.push_back (out.right);
    }

    EXPECT_NEAR (left[4900], unitTap, 1e-4f);
    left[4900] = 0.0f;
    EXPECT_EQ (left, std::vector<float> (6000, 0.0f));
    EXPECT_EQ (right, std::vector<float> (6000, 0.0f));
}

TEST (SynthConvolutionDevice, EachVoiceUsesTheConvolversOfItsSlot)
{
    const TemporaryFolder folder;
    IrVerb verb;
    verb.set (verb.device.getSampleFile(), unitResponse (folder));

    for (int voice = 0; voice < 4; ++voice)
    {
        verb.unit->voiceIndex = voice;
        verb.block();
        verb.sample ({});
        auto* const set = verb.device.getJob()->getReadySet (voice);
        ASSERT_NE (set, nullptr) << voice;
        EXPECT_EQ (verb.verb().getLeftConvolver(), &set->getLeft (voice));
    }
}

// Switched off, the device asks for no response, so nothing reads or waits for its file, and the
// input passes dry; switched on it asks (offline, waiting before the first frame) and plays the
// response, and switched off again it plays on the response it has while the wet path fades out.
TEST (SynthConvolutionDevice, SwitchedOffItAsksForNoResponseAndPlaysOnTheOneItHas)
{
    const TemporaryFolder folder;
    IrVerb verb;
    verb.set (verb.device.getOn(), false);
    playWetUnitResponse (verb, folder, 0.0f);
    for (int i = 0; i < 100; ++i)
    {
        const auto out = verb.sample ({ 0.5f, -0.25f });
        ASSERT_EQ (out.left, 0.5f) << i;
        ASSERT_EQ (out.right, -0.25f) << i;
    }
    verb.block();
    verb.settle (100);
    EXPECT_EQ (verb.device.getJob()->getState(), ConvolutionDataManager::idle);
    EXPECT_EQ (SampleFileManager::SampleDataCache::getInstance()->find (unitResponse (folder)), nullptr);

    verb.set (verb.device.getOn(), true);
    verb.block();
    verb.sample ({});
    EXPECT_EQ (verb.device.getJob()->getState(), ready);
    verb.settle (4800);

    // All wet, and the wet share stays whole while the mix fades past half: the impulse comes back
    // through the response, not the dry share alone.
    verb.set (verb.device.getOn(), false);
    verb.block();
    EXPECT_GT (verb.sample ({ 1.0f, 0.0f }).left, 0.9f);
}

TEST (SynthConvolutionDevice, EachDeviceHasItsOwnJob)
{
    auto first = createDevice (8000, emptyTree());
    auto second = createDevice (8000, emptyTree());
    ConvolutionDataManager::ConvolutionJob::Ptr firstJob = dynamic_cast<DataModelConvolutionDevice&> (*first).getJob();
    ConvolutionDataManager::ConvolutionJob::Ptr secondJob = dynamic_cast<DataModelConvolutionDevice&> (*second).getJob();
    ASSERT_NE (firstJob, nullptr);
    ASSERT_NE (firstJob, secondJob);

    first = nullptr;
    EXPECT_TRUE (firstJob->removeRequested);
    EXPECT_FALSE (secondJob->removeRequested);
}

TEST (SynthConvolutionDevice, SwappingResponsesWhilePlayingDoesNotAllocate)
{
    const TemporaryFolder folder;
    const juce::String a = folder.write ("a.wav", makeWav ({ .numChannels = 2, .numFrames = 3000 })).getFullPathName();
    const juce::String b = folder.write ("b.wav", makeWav ({ .numFrames = 1200, .sampleRate = 44100 })).getFullPathName();
    IrVerb verb (false);
    verb.set (verb.device.getSampleFile(), a);
    verb.set (verb.device.getSampleFile(), b);
    verb.device.getSampleFile().committedValue = a;

    float peak = 0.0f;
    int readyBlocks = 0;
    const quorvane::test::AllocationCounter counter;
    // At least 400 blocks, and on until the second response plays, however long a loaded machine
    // takes to read and prepare it.
    const auto end = juce::Time::getMillisecondCounterHiRes() + quorvane::test::hangGuardMs;
    for (int block = 0; block < 400 || ((readyBlocks == 0 || peak == 0.0f) && juce::Time::getMillisecondCounterHiRes() < end); ++block)
    {
        if (block == 200)
            verb.device.getSampleFile().committedValue = b;
        if (block % 100 == 0)
            runCommand (*verb.unit, CommandIndex::resetState);

        verb.block();
        readyBlocks += verb.device.getJob()->getState() == ready;
        for (int i = 0; i < 64; ++i)
            peak = std::max (peak, std::abs (verb.sample ({ i == 0 ? 1.0f : 0.0f, 0.5f }).left));
        verb.publish();
        juce::Thread::sleep (1);
    }

    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_GT (readyBlocks, 0);
    EXPECT_GT (peak, 0.0f);
}
} // namespace tarvex::test

//==============================================================================
namespace tarvex::test
{
namespace
{
// The main input through an IR Verb (no normalising) to the main output, with the voices given.
juce::MemoryBlock irVerbDocument (const juce::String& response, int polyphony)
{
    const auto control = node ("control", "synthctrl", "0",
                               node ("ctrlmidion", "bool", "1") + node ("voicingmode", "int", "1")
                                   + node ("polyphony", "int", juce::String (polyphony)));
    const auto devices = container ("devices", "device",
                                    SmallDocument::device (1000, "Stereo In", "eda28bec7af15c53963c17091eca1427", 0)
                                        + SmallDocument::device (8000, "IR Verb", "0b4acaf905095d2b9a1759247aad43f4", 1,
                                                                 node ("sfile", "samplefile", response) + node ("snorm", "bool", "0"))
                                        + SmallDocument::device (1100, "Stereo Out", "902deaa3c3c456e3b2ca888bf39856cb", 2));
    const auto document = node ("tarvex", "tarvexpreset", "1",
                                node ("enable", "bool", "1") + control + container ("modsources", "modsource", {}) + devices
                                    + container ("modassignments", "modassignment", {}));
    return binaryDocument ("<Tarvex VERSION=\"58\">" + document + "</Tarvex>");
}

// One block of silence in which the given number of voices play, from the first frame (a note each).
void playVoices (Engine& engine, int count)
{
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    for (int voice = 0; voice < count; ++voice)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + voice, 1.0f), 0);
    tarvexlib::TarvexCore::process (engine.holder, buffer, midi);
}

ConvolutionDataManager::ConvolutionJob& jobOf (Engine& engine)
{
    const auto& devices = engine.holder->dataModel->getDevices();
    for (int i = 0; i < devices.getNumElements(); ++i)
        if (auto* verb = dynamic_cast<DataModelConvolutionDevice*> (devices.getElement (i)))
            return *verb->getJob();

    throw std::logic_error ("no IR Verb");
}
} // namespace

// Convolvers are set up for the voices a document plays: one voice costs one slot, four cost four.
// Voices added while playing get theirs from the convolution thread while the audio thread plays
// on without allocating; offline, the first block in which the new voices play waits for theirs.
TEST (SynthConvolutionDevice, ADocumentGetsConvolversForTheVoicesItPlays)
{
    const TemporaryFolder folder;
    const auto response = unitResponse (folder);

    for (const auto& [polyphony, slots] : { std::pair { 1, 0x1u }, std::pair { 4, 0xfu } })
    {
        Engine engine;
        ASSERT_TRUE (engine.load (irVerbDocument (response, polyphony)));
        engine.prepare (48000.0, 512, 2, true);
        auto& job = jobOf (engine);
        // Offline, the first block that plays the graph waits for the response.
        ASSERT_TRUE (engine.renderUntil ([&job] (const auto&) { return job.getState() == ConvolutionDataManager::ready; }));
        EXPECT_EQ (job.getClaimedSlots(), slots) << polyphony;
        ASSERT_NE (job.getReadySet (0), nullptr) << polyphony;
        EXPECT_EQ (job.getReadySet (0)->getSlots(), slots) << polyphony;
    }

    const auto hasAllSlots = [] (ConvolutionDataManager::ConvolutionJob& job)
    { return job.getReadySet (3) != nullptr && job.getReadySet (0)->getSlots() == 0xfu; };

    {
        Engine engine;
        ASSERT_TRUE (engine.load (irVerbDocument (response, 1)));
        engine.prepare (48000.0, 512, 2, true);
        auto& job = jobOf (engine);
        playVoices (engine, 1);
        ASSERT_NE (job.getReadySet (0), nullptr);

        engine.holder->dataModel->getControl().getPolyphony().setValue (4);
        playVoices (engine, 4);
        EXPECT_TRUE (hasAllSlots (job));
    }

    Engine engine;
    ASSERT_TRUE (engine.load (irVerbDocument (response, 1)));
    engine.prepare();
    auto& job = jobOf (engine);
    ASSERT_TRUE (engine.renderUntil ([&job] (const auto&) { return job.getReadySet (0) != nullptr; }));

    engine.holder->dataModel->getControl().getPolyphony().setValue (4);
    juce::AudioBuffer<float> buffer (2, 512);
    std::int64_t allocations = 0;
    for (const auto end = juce::Time::getMillisecondCounter() + quorvane::test::hangGuardMs; ! hasAllSlots (job) && juce::Time::getMillisecondCounter() < end;)
    {
        buffer.clear();
        const quorvane::test::AllocationCounter counter;
        engine.process (buffer);
        allocations += counter.allocations();
        quorvane::test::pumpMessages (2);
    }

    EXPECT_TRUE (hasAllSlots (job));
    EXPECT_EQ (job.getClaimedSlots(), 0xfu);
    EXPECT_EQ (allocations, 0);
}
} // namespace tarvex::test
