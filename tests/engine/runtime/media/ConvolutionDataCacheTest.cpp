#include "runtime/media/ConvolutionDataCache.h"
#include "runtime/OfflineWait.h"
#include "support/MessagePump.h"
#include "support/AllocationCounter.h"
#include "support/OfflineWaitControl.h"
#include "support/SampleFileFixtures.h"
#include "support/WatchedFifo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace tarvex::ConvolutionDataManager
{
namespace
{
    using test::makeWav;

    juce::AudioBuffer<float> constant (int channels, int frames, float value)
    {
        juce::AudioBuffer<float> b (channels, frames);
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, frames);
        return b;
    }

    ImpulseResponseSettings at (double rate) { return { rate, false, false, false, 0.0f }; }
} // namespace

TEST (ImpulseResponsePreparation, ConvertsTheRateAndKeepsEnergyPerSecond)
{
    const auto file = constant (1, 1000, 0.5f);
    const auto prepared = prepareImpulseResponse (file, 1000, 44100.0, at (88200.0));
    ASSERT_TRUE (prepared.ok);
    EXPECT_EQ (prepared.frames, 2000);
    EXPECT_NEAR (prepared.audio.getSample (0, 1000), 0.25f, 1e-3f);

    // One frame at twice the engine rate leaves nothing to convolve with.
    EXPECT_FALSE (prepareImpulseResponse (constant (1, 1, 0.5f), 1, 96000.0, at (48000.0)).ok);
}

TEST (ImpulseResponsePreparation, NormalisesByPeakOrLoudestTenMilliseconds)
{
    auto settings = at (48000.0);
    settings.normalise = true;

    settings.peakNormalise = true;
    auto peaked = constant (1, 100, 0.25f);
    peaked.setSample (0, 50, -0.5f);
    EXPECT_FLOAT_EQ (prepareImpulseResponse (peaked, 100, 48000.0, settings).audio.getSample (0, 50), -0.5f * 0.0625f);

    settings.peakNormalise = false;
    EXPECT_NEAR (prepareImpulseResponse (constant (2, 2000, 0.5f), 2000, 48000.0, settings).audio.getSample (1, 7), 0.5f * 0.02f, 1e-7f);

    for (const bool peak : { false, true })
    {
        settings.peakNormalise = peak;
        const auto silent = prepareImpulseResponse (constant (2, 300, 0.0f), 300, 48000.0, settings);
        EXPECT_TRUE (silent.ok);
        EXPECT_EQ (silent.audio.getMagnitude (0, 300), 0.0f);
    }
}

TEST (ImpulseResponsePreparation, StartOffsetTrimsWithAFadeInAfterReversing)
{
    auto settings = at (48000.0);
    settings.startFraction = 0.5f;
    const auto trimmed = prepareImpulseResponse (constant (1, 1001, 1.0f), 1001, 48000.0, settings);
    EXPECT_EQ (trimmed.start, 500);
    EXPECT_EQ (trimmed.frames - trimmed.start, 501);
    for (int i = 0; i < 480; ++i)
        ASSERT_FLOAT_EQ (trimmed.audio.getSample (0, 500 + i), (float) i / 480.0f) << i;
    EXPECT_EQ (trimmed.audio.getSample (0, 980), 1.0f);

    settings.startFraction = 0.000001f;
    const auto untouched = prepareImpulseResponse (constant (1, 1000, 1.0f), 1000, 48000.0, settings);
    EXPECT_EQ (untouched.start, 0);
    EXPECT_EQ (untouched.audio.getSample (0, 0), 1.0f);

    juce::AudioBuffer<float> ramp (1, 2001);
    for (int i = 0; i < 2001; ++i)
        ramp.setSample (0, i, (float) i);
    settings.startFraction = 0.5f;
    settings.reverse = true;
    const auto reversed = prepareImpulseResponse (ramp, 2001, 48000.0, settings);
    EXPECT_EQ (reversed.start, 1000);
    EXPECT_FLOAT_EQ (reversed.audio.getSample (0, 1000 + 480), 2000.0f - 1480.0f);
}

namespace
{
    // A response of noise decaying over its length.
    juce::AudioBuffer<float> decayingNoise (int channels, int frames)
    {
        juce::Random random (7);
        juce::AudioBuffer<float> b (channels, frames);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
                b.setSample (ch, i, (random.nextFloat() - 0.5f) * std::exp (-4.0f * (float) i / (float) frames));
        return b;
    }
} // namespace

// The conversion runs in pieces so that a stop is noticed quickly; what it gives is exactly what
// one pass of the resampler over the whole file gives.
TEST (ImpulseResponsePreparation, RateConversionInPiecesIsOnePassOverTheWholeFile)
{
    const auto file = decayingNoise (2, 150000);

    for (const double fileRate : { 44100.0, 96000.0 })
    {
        const double ratio = fileRate / 48000.0;
        const int frames = (int) (150000 / ratio);

        juce::AudioBuffer<float> copy (file);
        juce::ResamplingAudioSource onePass (new juce::MemoryAudioSource (copy, false), true, 2);
        onePass.setResamplingRatio (ratio);
        onePass.prepareToPlay (frames, 48000.0);
        juce::AudioBuffer<float> expected (2, frames);
        onePass.getNextAudioBlock (juce::AudioSourceChannelInfo (expected));
        expected.applyGain ((float) ratio);

        const auto prepared = prepareImpulseResponse (file, 150000, fileRate, at (48000.0));
        ASSERT_EQ (prepared.frames, frames);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (prepared.audio.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * (size_t) frames), 0)
                << fileRate << " " << ch;
    }
}

namespace
{
    constexpr unsigned slotBits (std::initializer_list<int> slots)
    {
        unsigned bits = 0;
        for (const int slot : slots)
            bits |= ConvolverSet::slotBit (slot);
        return bits;
    }

    // The first n outputs of a slot's pair for a unit impulse on both sides.
    std::vector<float> impulseResponseOf (ConvolverSet& set, int slot, int n)
    {
        std::vector<float> out;
        for (int i = 0; i < n; ++i)
        {
            out.push_back (set.getLeft (slot).process (i == 0 ? 1.0f : 0.0f));
            out.push_back (set.getRight (slot).process (i == 0 ? 1.0f : 0.0f));
        }
        return out;
    }

    struct JobFixture : ::testing::Test
    {
        ConvolutionJob::Ptr newJob (std::initializer_list<int> slots = { 0 })
        {
            auto job = convolution.createJob();
            for (const int slot : slots)
                job->claimSlot (slot);
            return job;
        }

        // One offline block of the audio thread for a slot (the request); slot 0 unless given.
        static void request (ConvolutionJob& job, const juce::String& name, float start = 0.0f, int slot = 0)
        {
            job.requestUpdate ({ 48000.0, name, false, false, false, start, true }, slot, nullptr);
        }

        // A pass in which the jobs asked for anew ask for their files, and the loader's pass that
        // looks again at those it read before (and reads the new ones): offline, a file's new ask
        // is answered once the loader has found whether it changed.
        void asked()
        {
            convolution.runPass();
            samples.runLoaderPass();
        }

        void passes (int n = 3)
        {
            for (int i = 0; i < n; ++i)
            {
                samples.runLoaderPass();
                convolution.runPass();
            }
        }

        juce::String writeResponse (const juce::String& name, int frames = 3)
        {
            return folder.write (name, makeWav ({ .numChannels = 2, .numFrames = frames,
                                                  .sample = [] (int ch, int i) { return (ch == 0 ? 0.5f : -0.25f) * (float) (i == 2); } }))
                .getFullPathName();
        }

        test::TemporaryFolder folder;
        SampleFileManager::SampleDataCache samples { false };
        ConvolutionDataCache convolution { samples, false };
    };
} // namespace

// Only the slots that units claim get convolvers; a slot claimed later, as when voices are added
// while playing, is set up by a pass in the set that plays, and the other slots play on.
TEST_F (JobFixture, ClaimedVoiceSlotsConvolveWithThePreparedResponse)
{
    const auto job = newJob ({ 0, 2 });
    request (*job, writeResponse ("ir.wav"));
    passes();
    ASSERT_EQ (job->getState(), ready);

    auto* const set = job->getReadySet (0);
    ASSERT_NE (set, nullptr);
    EXPECT_EQ (set->getSlots(), slotBits ({ 0, 2 }));
    EXPECT_EQ (job->getReadySet (1), nullptr);
    EXPECT_EQ (job->getReadySet (3), nullptr);

    const auto expected = std::vector<float> { 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, -0.25f, 0.0f, 0.0f };
    const auto near = [] (const std::vector<float>& a, const std::vector<float>& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs (a[i] - b[i]) > 1e-4f)
                return false;
        return a.size() == b.size();
    };
    EXPECT_TRUE (near (impulseResponseOf (*set, 0, 4), expected));
    set->getLeft (2).process (1.0f);

    job->claimSlot (3);
    job->releaseSlot (2);
    convolution.runPass();
    EXPECT_EQ (job->getReadySet (3), set);
    EXPECT_EQ (job->getNumSets(), 1);
    EXPECT_TRUE (near (impulseResponseOf (*set, 3, 4), expected));
    EXPECT_NEAR (set->getLeft (2).process (0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR (set->getLeft (2).process (0.0f), 0.5f, 1e-4f); // slot 2 kept its state
}

// A change prepares a new set; the one it replaces is freed once the block that asked has ended,
// which some slot's second block since the request proves. A failure frees the set as well.
TEST_F (JobFixture, TheReplacedSetIsFreedOnceTheAskingBlockHasEnded)
{
    const auto job = newJob ({ 0, 1 });
    const auto file = writeResponse ("ir.wav", 40000);
    request (*job, file, 0.0f, 0);
    request (*job, file, 0.0f, 1);
    passes();
    ASSERT_EQ (job->getState(), ready);
    auto* const first = job->getReadySet (0);

    request (*job, file, 0.0f, 1); // slot 1 takes the set in the block of the change
    request (*job, file, 0.5f, 0); // slot 0 asks for the change
    passes();
    ASSERT_EQ (job->getState(), ready);
    EXPECT_NE (job->getReadySet (0), first);
    EXPECT_EQ (job->getNumSets(), 2);

    for (int block = 0; block < 2; ++block)
    {
        request (*job, file, 0.5f, 1);
        request (*job, file, 0.5f, 0);
    }
    convolution.runPass();
    EXPECT_EQ (job->getNumSets(), 1);

    request (*job, folder.path ("missing.wav"), 0.5f, 0);
    passes();
    ASSERT_EQ (job->getState(), failed);
    EXPECT_EQ (job->getNumSets(), 1);
    for (int block = 0; block < 2; ++block)
        request (*job, folder.path ("missing.wav"), 0.5f, 0);
    convolution.runPass();
    EXPECT_EQ (job->getNumSets(), 0);
}

// The set a change replaces is freed once the block that asked has ended, also when no block
// follows it (the transport stopped, the plug-in deactivated): while the block goes on, a voice
// that took the set earlier in it may still play it.
TEST_F (JobFixture, TheReplacedSetIsFreedOnceTheAskingBlockEndsThoughNoBlockFollows)
{
    const auto job = newJob ({ 0, 1 });
    const auto file = writeResponse ("ir.wav", 40000);
    request (*job, file, 0.0f, 0);
    request (*job, file, 0.0f, 1);
    job->endBlock();
    passes();
    ASSERT_EQ (job->getState(), ready);

    request (*job, file, 0.0f, 1); // slot 1 takes the set in the block of the change
    request (*job, file, 0.5f, 0); // slot 0 asks for the change
    passes();
    ASSERT_EQ (job->getState(), ready);
    EXPECT_EQ (job->getNumSets(), 2);

    job->endBlock(); // and no block comes after it
    convolution.runPass();
    EXPECT_EQ (job->getNumSets(), 1);
}

// A response asked for anew is prepared from what the look at its file finds. A quick look (a local
// disk's) is waited for, in real time as offline. While a slow one lasts (a call of it has waited a
// hand-over, as on a share slow to answer), in real time the response is prepared from what was
// read, and again from the file as it is now once the look has found it edited, asked for again at
// the device's next block; offline only from the file as it is now.
TEST_F (JobFixture, AResponseAskedForAnewIsPreparedFromItsFileAsItIsNow)
{
    // Where the job's response has its impulse, in frames: 2 as written, 1 as edited; -1 for none.
    const auto impulseAt = [] (ConvolutionJob& job)
    {
        auto* const set = job.getReadySet (0);
        const auto response = set != nullptr ? impulseResponseOf (*set, 0, 4) : std::vector<float> (8, 0.0f);
        for (int frame = 0; frame < 4; ++frame)
            if (std::abs (response[(size_t) frame * 2] - 0.5f) < 1e-4f)
                return frame;
        return -1;
    };

    quorvane::test::OfflineWaitClock clock;
    for (const bool offline : { false, true })
        for (const bool slowLook : { false, true })
        {
            SCOPED_TRACE (juce::String (offline ? "offline" : "in real time") + (slowLook ? ", a slow look" : ", a quick look"));
            const auto name = juce::String (offline ? "offline" : "live") + (slowLook ? "-slow" : "-quick") + ".wav";
            const auto file = writeResponse (name);
            const auto held = samples.getOrCreate (file); // a player holds what was read
            while (samples.runLoaderPass())
            {
            }
            folder.write (name, makeWav ({ .numChannels = 2, .numFrames = 3,
                                           .sample = [] (int ch, int i) { return (ch == 0 ? 0.5f : -0.25f) * (float) (i == 1); } }));

            const auto job = newJob();
            const auto block = [&] { job->requestUpdate ({ 48000.0, file, false, false, false, 0.0f, offline }, 0, nullptr); };
            block();
            convolution.runPass(); // the ask makes the look
            {
                // Here the look's first call waits a hand-over (the test's clock moved on meanwhile).
                std::optional<FileAccessWatch::Timing> onTheLook;
                std::optional<FileAccessWatch::Access> waiting;
                if (slowLook)
                {
                    onTheLook.emplace (*samples.find (file)->getAccessWatch());
                    waiting.emplace (FileAccessWatch::unknownPlace, FileAccessWatch::Step::find);
                    clock.advance (SampleFileManager::SampleEntry::handOverMs);
                }
                convolution.runPass();
                EXPECT_EQ (impulseAt (*job), slowLook && ! offline ? 2 : -1);
            }

            samples.runLoaderPass(); // the look finds the edit, and the file is read
            convolution.runPass();
            block(); // asked for again after a slow look: a new ask, whose quick look finds it unchanged
            asked();
            convolution.runPass();
            EXPECT_EQ (impulseAt (*job), 1);
            job->removeRequested = true;
        }
}

// A response that cannot be allocated fails its job, as out of memory, whether its file could not
// be decoded or its preparation not made: the offline wait has its answer, nothing half made is
// kept and the decoded file is let go. A later change that fits prepares as ever.
TEST_F (JobFixture, AResponseThatCannotBeAllocatedFailsItsJobOutOfMemory)
{
    const auto file = writeResponse ("long.wav", 300000); // 2.4 MB decoded, as much again prepared
    const auto job = newJob();
    request (*job, file);
    {
        const quorvane::test::FailingAllocations failing (AlignedMemory::mappedFrom);
        passes();
        EXPECT_GE (failing.failures(), 1);
    }
    ASSERT_EQ (job->getState(), failed);
    EXPECT_TRUE (job->ranOutOfMemory());
    const auto undecoded = samples.find (file);
    ASSERT_NE (undecoded, nullptr);
    EXPECT_EQ (undecoded->getState(), SampleFileManager::outOfMemory);

    // Decoded now; the preparation is what does not fit.
    const auto other = writeResponse ("other.wav", 300000);
    samples.request (other);
    while (samples.runLoaderPass())
    {
    }
    request (*job, other);
    asked();
    {
        const quorvane::test::FailingAllocations failing (AlignedMemory::mappedFrom);
        convolution.runPass();
        EXPECT_GE (failing.failures(), 1);
    }
    ASSERT_EQ (job->getState(), failed);
    EXPECT_TRUE (job->ranOutOfMemory());
    EXPECT_TRUE (job->isAnswered (0));
    EXPECT_EQ (job->getNumSets(), 0);
    EXPECT_EQ (samples.find (other), nullptr);

    request (*job, other, 0.5f);
    passes();
    EXPECT_EQ (job->getState(), ready);
    EXPECT_FALSE (job->ranOutOfMemory());
}

// A voice added while playing whose convolvers cannot be allocated gets none: its offline wait has
// its answer, the voices already playing keep theirs, and the next change sets it up.
TEST_F (JobFixture, AVoiceWhoseConvolversCannotBeAllocatedPlaysWithoutThemAndTheOthersPlayOn)
{
    const auto file = writeResponse ("long.wav", 300000);
    const auto job = newJob ({ 0 });
    request (*job, file);
    passes();
    ASSERT_EQ (job->getState(), ready);
    auto* const playing = job->getReadySet (0);

    job->claimSlot (1);
    {
        const quorvane::test::FailingAllocations failing (AlignedMemory::mappedFrom);
        convolution.runPass();
        EXPECT_GE (failing.failures(), 1);
    }
    EXPECT_TRUE (job->isAnswered (1));
    EXPECT_EQ (job->getReadySet (1), nullptr);
    EXPECT_EQ (job->getReadySet (0), playing);
    EXPECT_TRUE (job->ranOutOfMemory());

    convolution.runPass(); // not tried again before the next request
    EXPECT_EQ (job->getReadySet (1), nullptr);

    request (*job, file, 0.5f);
    passes();
    ASSERT_EQ (job->getState(), ready);
    EXPECT_NE (job->getReadySet (1), nullptr);
    EXPECT_FALSE (job->ranOutOfMemory());
}

// However far a preparation has gone when the stop comes, the job goes back to requested with
// nothing half made in use, and a later pass prepares it whole.
TEST_F (JobFixture, AStoppedPreparationIsDroppedAndLaterDoneWhole)
{
    folder.write ("long.wav", makeWav ({ .numChannels = 2, .numFrames = 88200, .sampleRate = 44100,
                                         .sample = [] (int ch, int i) { return std::sin ((float) (i * (ch + 1)) * 0.01f) * std::exp ((float) -i / 20000.0f); } }));
    const auto file = folder.path ("long.wav");
    const auto held = samples.getOrCreate (file); // held here, the cache keeps the file for every job
    samples.runLoaderPass();

    const auto requestNormalised = [&file] (ConvolutionJob& job) { job.requestUpdate ({ 48000.0, file, false, true, false, 0.0f, true }, 0, nullptr); };
    const auto reference = newJob();
    requestNormalised (*reference);
    asked();
    int checks = 0;
    convolution.runPass ([&checks] { ++checks; return false; });
    ASSERT_EQ (reference->getState(), ready);
    ASSERT_GT (checks, 10);
    const auto expected = impulseResponseOf (*reference->getReadySet (0), 0, 40000);

    for (int stopAt = 1; stopAt <= checks; stopAt += std::max (1, checks / 25))
    {
        const auto job = newJob();
        requestNormalised (*job);
        asked();
        int looks = 0;
        convolution.runPass ([&] { return ++looks >= stopAt; });
        EXPECT_EQ (job->getState(), requested) << stopAt;
        EXPECT_EQ (job->getNumSets(), 0) << stopAt;

        convolution.runPass();
        ASSERT_EQ (job->getState(), ready) << stopAt;
        EXPECT_EQ (impulseResponseOf (*job->getReadySet (0), 0, 40000), expected) << stopAt;
        job->removeRequested = true;
    }
}

// A job its device drops while it is prepared (the engine went) is not prepared to the end: the
// preparation stops at its next look, as it does for a stop of the thread.
TEST_F (JobFixture, APreparationStopsWhenItsJobIsRemoved)
{
    const auto file = folder.write ("long.wav", makeWav ({ .numChannels = 2, .numFrames = 88200, .sampleRate = 44100 })).getFullPathName();
    const auto held = samples.getOrCreate (file);
    samples.runLoaderPass();
    ASSERT_EQ (held->getState(), SampleFileManager::loaded);

    const auto job = newJob();
    job->requestUpdate ({ 48000.0, file, false, true }, 0, nullptr);
    int asked = 0;
    convolution.runPass ([&] {
        if (++asked == 3)
            job->removeRequested = true;
        return false;
    });

    EXPECT_LE (asked, 4); // the look that found it dropped, and the one that gives the job back
    EXPECT_EQ (job->getState(), requested);
    EXPECT_EQ (job->getNumSets(), 0);
}

// Once a response is prepared its decoded file is let go, unless something else holds it or
// another requested job names it (which then prepares from the same decoded file).
TEST_F (JobFixture, ThePreparedFileIsForgottenUnlessSomethingElseNeedsIt)
{
    const auto file = writeResponse ("ir.wav");
    const auto alone = newJob();
    request (*alone, file);
    passes();
    ASSERT_EQ (alone->getState(), ready);
    EXPECT_EQ (samples.find (file), nullptr);

    const auto held = samples.getOrCreate (file);
    request (*alone, file, 0.5f);
    passes();
    ASSERT_EQ (alone->getState(), ready);
    EXPECT_EQ (samples.find (file), held);

    const auto other = writeResponse ("other.wav");
    const auto first = newJob(), second = newJob();
    request (*first, other);
    request (*second, other);
    passes (2);
    ASSERT_EQ (first->getState(), ready);
    ASSERT_EQ (second->getState(), requested);
    const auto decoded = samples.find (other);
    ASSERT_NE (decoded, nullptr);
    EXPECT_EQ (decoded->getState(), SampleFileManager::loaded);
    convolution.runPass();
    EXPECT_EQ (second->getState(), ready);
}

TEST_F (JobFixture, FailuresStickUntilAValueChanges)
{
    const auto empty = newJob();
    request (*empty, {});
    convolution.runPass();
    EXPECT_EQ (empty->getState(), failed);

    const auto missing = newJob();
    request (*missing, folder.path ("missing.wav"));
    passes();
    EXPECT_EQ (missing->getState(), failed);

    request (*missing, folder.path ("missing.wav"));
    EXPECT_EQ (missing->getState(), failed);
    request (*missing, folder.path ("missing.wav"), 0.25f);
    EXPECT_EQ (missing->getState(), requested);
}

// A response that names no regular file fails its job at once, so the jobs behind it are not held
// back, and the file is never opened.
TEST_F (JobFixture, SpecialFilesFailTheirJobWithoutBlockingLaterOnes)
{
    const test::WatchedFifo fifo (folder.folder.getChildFile ("pipe.wav"));
    ASSERT_TRUE (fifo.exists());
    folder.folder.getChildFile ("folder.wav").createDirectory();
    folder.write ("real.wav", makeWav ({}));

    const auto pipe = newJob(), directory = newJob(), real = newJob();
    request (*pipe, fifo.getPath());
    request (*directory, folder.path ("folder.wav"));
    request (*real, folder.path ("real.wav"));
    passes (6);

    EXPECT_EQ (pipe->getState(), failed);
    EXPECT_EQ (directory->getState(), failed);
    EXPECT_EQ (real->getState(), ready);
    EXPECT_FALSE (fifo.wasOpenedForReading());
}

TEST_F (JobFixture, RequestsWhileWorkingChangeNothing)
{
    folder.write ("a.wav", makeWav ({}));
    const auto job = newJob();
    request (*job, folder.path ("a.wav"));
    ASSERT_TRUE (job->beginWork());

    request (*job, folder.path ("b.wav"), 0.5f);
    EXPECT_EQ (job->getState(), working);
    EXPECT_EQ (job->getSampleName(), folder.path ("a.wav"));
    EXPECT_EQ (job->getSettings().startFraction, 0.0f);
}

// A job whose file is still loading (or never answers) holds up no later job whose file is there.
TEST_F (JobFixture, ALaterJobDoesNotWaitBehindAFileStillLoading)
{
    folder.write ("first.wav", makeWav ({}));
    folder.write ("second.wav", makeWav ({}));
    samples.getOrCreate (folder.path ("second.wav"));
    samples.runLoaderPass();
    ASSERT_EQ (samples.find (folder.path ("second.wav"))->getState(), SampleFileManager::loaded);

    const auto first = newJob(), second = newJob();
    request (*second, folder.path ("second.wav"));
    asked();
    request (*first, folder.path ("first.wav"));
    convolution.runPass();
    EXPECT_EQ (first->getState(), requested);
    EXPECT_EQ (second->getState(), ready);

    samples.runLoaderPass();
    convolution.runPass();
    EXPECT_EQ (first->getState(), ready);
    EXPECT_EQ (second->getState(), ready);
}

// What an offline block waits for: the job ready with the slot's convolvers, or failed; not a
// requested or working job, nor a ready one whose claimed slot is not set up yet.
TEST_F (JobFixture, AnOfflineBlockHasItsAnswerOnceItsSlotIsReadyOrTheJobFailed)
{
    const auto job = newJob();
    EXPECT_TRUE (job->isAnswered (0)); // nothing asked yet

    request (*job, writeResponse ("ir.wav"));
    EXPECT_FALSE (job->isAnswered (0));
    passes();
    EXPECT_TRUE (job->isAnswered (0));

    job->claimSlot (1);
    EXPECT_FALSE (job->isAnswered (1));
    EXPECT_TRUE (job->isAnswered (2)); // claimed by nobody: never set up
    convolution.runPass();
    EXPECT_TRUE (job->isAnswered (1));

    request (*job, folder.path ("missing.wav"));
    EXPECT_FALSE (job->isAnswered (0));
    passes();
    EXPECT_TRUE (job->isAnswered (0));
}

TEST_F (JobFixture, RemovedJobsAreDroppedByTheNextPass)
{
    const auto kept = newJob(), removed = newJob();
    removed->removeRequested = true;
    convolution.runPass();
    EXPECT_EQ (convolution.getNumJobs(), 1);
    EXPECT_FALSE (kept->removeRequested);
}

//==============================================================================
// The cache's own thread: an offline block's wait ends once its slot is ready, also for a slot
// claimed while playing; destroying the cache (as the framework does at shutdown) ends a wait at
// once, and stops a preparation in work without waiting for it to finish.
TEST (ConvolutionDataCacheThreads, WaitsEndWithTheAnswerOrTheCacheAndAPreparationStops)
{
    using quorvane::test::hangGuardMs;

    const test::TemporaryFolder folder;
    SampleFileManager::SampleDataCache samples { false };
    const auto load = [&samples] (const juce::File& file)
    {
        const auto entry = samples.getOrCreate (file.getFullPathName());
        while (entry->getState() == SampleFileManager::created || entry->getState() == SampleFileManager::queued)
            samples.runLoaderPass();
        return entry;
    };

    // A block on a thread of its own waits for the slot's answer, with no limit that could pass.
    const quorvane::test::OfflineWaitClock frozen;
    int expired = 0;
    const auto waitFor = [&expired] (const ConvolutionJob::Ptr& job, int slot)
    {
        return std::thread ([job, slot, &expired] { OfflineWait::until ([&] { return job->isAnswered (slot); }, expired); });
    };

    // Meanwhile the test makes the sample cache's passes: a file asked for anew is looked at again.
    const auto answered = [&] (const ConvolutionJob::Ptr& job, int slot)
    {
        auto block = waitFor (job, slot);
        while (! job->isAnswered (slot))
        {
            samples.runLoaderPass();
            std::this_thread::yield();
        }
        block.join();
    };

    auto convolution = std::make_unique<ConvolutionDataCache> (samples, true);
    {
        const auto held = load (folder.write ("short.wav", makeWav ({ .numChannels = 2, .numFrames = 4800 })));
        const auto job = convolution->createJob();
        job->claimSlot (0);
        job->requestUpdate ({ 48000.0, held->name }, 0, nullptr);
        answered (job, 0);
        EXPECT_NE (job->getReadySet (0), nullptr);

        job->claimSlot (1);
        job->requestUpdate ({ 48000.0, held->name }, 1, nullptr);
        answered (job, 1);
        EXPECT_NE (job->getReadySet (1), nullptr);
    }

    // Never loaded (the sample cache has no loader): the job stays requested until the cache goes.
    const auto waiting = convolution->createJob();
    waiting->claimSlot (0);
    waiting->requestUpdate ({ 48000.0, folder.write ("waiting.wav", makeWav ({})).getFullPathName() }, 0, nullptr);
    auto block = waitFor (waiting, 0);
    ASSERT_TRUE (quorvane::test::waitUntilWaiting (1));
    convolution = nullptr;
    block.join();
    EXPECT_EQ (waiting->getState(), requested);
    EXPECT_EQ (expired, 0);

    // A long response converted to a high rate, stopped while in work.
    const auto file = load (folder.write ("long.wav", makeWav ({ .numChannels = 2, .numFrames = 20 * 44100, .sampleRate = 44100 })));
    convolution = std::make_unique<ConvolutionDataCache> (samples, true);
    const auto inWork = convolution->createJob();
    inWork->claimSlot (0);
    inWork->requestUpdate ({ 192000.0, file->name, false, true }, 0, nullptr);
    for (const auto end = juce::Time::getMillisecondCounterHiRes() + hangGuardMs;
         inWork->getState() == requested && juce::Time::getMillisecondCounterHiRes() < end;)
    {
        samples.runLoaderPass();
        std::this_thread::yield();
    }
    convolution = nullptr;
    EXPECT_NE (inWork->getState(), working);
    EXPECT_TRUE (inWork->isAnswered (0));
}
} // namespace tarvex::ConvolutionDataManager
