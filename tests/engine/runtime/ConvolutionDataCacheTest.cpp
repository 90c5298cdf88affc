/*
 * Tests two layers. The first is `prepareImpulseResponse`, which turns a file's audio into a
 * response at the engine rate: it converts the rate with a matching gain, can normalise, can
 * reverse, and can trim the start with a fade-in. The second is the job queue in
 * `ConvolutionDataCache`, which reads files through a `SampleDataCache` and moves each job through
 * requested, working, ready or failed. The job tests drive both caches by hand: a loader pass,
 * then a convolution pass. They check that failures stick, that special files are skipped, that
 * jobs keep their order and that removed jobs are dropped.
 */
#include "runtime/ConvolutionDataCache.h"
#include "support/SampleFileFixtures.h"
#include "support/WatchedFifo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tarvex::ConvolutionDataManager
{
namespace
{
    using test::makeWav;

    // Builds a buffer with every sample of every channel set to `value`, so expected outputs can
    // be worked out by hand.
    juce::AudioBuffer<float> constant (int channels, int frames, float value)
    {
        juce::AudioBuffer<float> b (channels, frames);
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, frames);
        return b;
    }

    // Settings that target `rate`, with all three flags off and a start fraction of zero.
    ImpulseResponseSettings at (double rate) { return { rate, false, false, false, 0.0f }; }
} // namespace

TEST (ImpulseResponsePreparation, ConvertsTheRateAndKeepsEnergyPerSecond)
{
    const auto file = constant (1, 1000, 0.5f);
    // 1000 frames at 44100 Hz, converted to 88200 Hz, become 2000 frames. The gain 44100 / 88200 =
    // 0.5 turns 0.5 into 0.25, so a second of the response sums to the same as before.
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
    // With a peak of 0.5 at frame 50, the test expects every sample to be scaled by 0.0625.
    EXPECT_FLOAT_EQ (prepareImpulseResponse (peaked, 100, 48000.0, settings).audio.getSample (0, 50), -0.5f * 0.0625f);

    settings.peakNormalise = false;
    // For a constant 0.5 on both channels, the loudest-window mode is expected to give a gain of
    // 0.02. At 48000 Hz a 10 ms window is 480 frames.
    EXPECT_NEAR (prepareImpulseResponse (constant (2, 2000, 0.5f), 2000, 48000.0, settings).audio.getSample (1, 7), 0.5f * 0.02f, 1e-7f);

    // An all-zero response must come back ok and still all zero under either mode.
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
    // With 1001 frames, a start fraction of 0.5 gives start 500, leaving 501 frames from there on.
    const auto trimmed = prepareImpulseResponse (constant (1, 1001, 1.0f), 1001, 48000.0, settings);
    EXPECT_EQ (trimmed.start, 500);
    EXPECT_EQ (trimmed.frames - trimmed.start, 501);
    // The fade-in rises linearly over 480 frames (10 ms at 48000 Hz), starting from 0 at the start
    // frame. Frame 980 is the first at full level.
    for (int i = 0; i < 480; ++i)
        ASSERT_FLOAT_EQ (trimmed.audio.getSample (0, 500 + i), (float) i / 480.0f) << i;
    EXPECT_EQ (trimmed.audio.getSample (0, 980), 1.0f);

    // A fraction this small rounds to start 0, and no fade is applied, so frame 0 keeps its full
    // value.
    settings.startFraction = 0.000001f;
    const auto untouched = prepareImpulseResponse (constant (1, 1000, 1.0f), 1000, 48000.0, settings);
    EXPECT_EQ (untouched.start, 0);
    EXPECT_EQ (untouched.audio.getSample (0, 0), 1.0f);

    juce::AudioBuffer<float> ramp (1, 2001);
    for (int i = 0; i < 2001; ++i)
        ramp.setSample (0, i, (float) i);
    settings.startFraction = 0.5f;
    settings.reverse = true;
    // After reversing, frame i holds 2000 - i. The trim then starts at 1000, and frame 1480, which
    // lies past the fade, holds 520. This shows that the trim is applied to the reversed audio.
    const auto reversed = prepareImpulseResponse (ramp, 2001, 48000.0, settings);
    EXPECT_EQ (reversed.start, 1000);
    EXPECT_FLOAT_EQ (reversed.audio.getSample (0, 1000 + 480), 2000.0f - 1480.0f);
}

namespace
{
    // A response of noise decaying over its length.
    juce::AudioBuffer<float> decayingNoise (int channels, int frames)
    {
        // A fixed seed makes the noise, and so the comparison, repeatable.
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
        // At 44100 Hz the ratio is 0.91875, giving 163265 frames. At 96000 Hz the ratio is 2,
        // giving 75000 frames.
        const int frames = (int) (150000 / ratio);

        juce::AudioBuffer<float> copy (file);
        // The reference renders all frames in a single `getNextAudioBlock` call over a copy of the
        // file.
        juce::ResamplingAudioSource onePass (new juce::MemoryAudioSource (copy, false), true, 2);
        onePass.setResamplingRatio (ratio);
        onePass.prepareToPlay (frames, 48000.0);
        juce::AudioBuffer<float> expected (2, frames);
        onePass.getNextAudioBlock (juce::AudioSourceChannelInfo (expected));
        // The same fileRate / engineRate gain that the preparation applies.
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
    // Members are built in declaration order, so `samples` exists before `convolution` takes it,
    // and it is destroyed after it.
    struct JobFixture : ::testing::Test
    {
        ConvolutionJob::Ptr newJob() { return convolution.createJob(); }

        static void request (ConvolutionJob& job, const juce::String& name, float start = 0.0f, bool wait = false)
        {
            // Requests the file at 48000 Hz with every flag off, the given start fraction, and
            // optionally a blocking wait.
            job.requestUpdate ({ 48000.0, name, false, false, false, start }, wait, nullptr);
        }

        // Each round lets the sample loader read files first, then lets the convolution cache act
        // on what has loaded.
        void passes (int n = 3)
        {
            for (int i = 0; i < n; ++i)
            {
                samples.runLoaderPass();
                convolution.runPass();
            }
        }

        test::TemporaryFolder folder;
        SampleFileManager::SampleDataCache samples { false };
        ConvolutionDataCache convolution { samples, false };
    };
} // namespace

TEST_F (JobFixture, EveryVoiceSlotConvolvesWithThePreparedResponse)
{
    // Only frame 2 is non-zero: 0.5 on the left and -0.25 on the right.
    folder.write ("ir.wav", makeWav ({ .numChannels = 2, .numFrames = 3, .sample = [] (int ch, int i) { return (ch == 0 ? 0.5f : -0.25f) * (float) (i == 2); } }));
    const auto job = newJob();
    request (*job, folder.path ("ir.wav"));
    passes();
    ASSERT_EQ (job->getState(), ready);

    // Each slot has its own left and right convolver. A unit impulse followed by zeros must give
    // the response back, delayed by two frames.
    for (int slot = 0; slot < ConvolutionJob::numVoiceSlots; ++slot)
    {
        std::vector<float> left, right;
        for (int n = 0; n < 4; ++n)
        {
            left.push_back (job->getLeft (slot).process (n == 0 ? 1.0f : 0.0f));
            right.push_back (job->getRight (slot).process (n == 0 ? 1.0f : 0.0f));
        }
        EXPECT_NEAR (left[2], 0.5f, 1e-4f);
        EXPECT_NEAR (right[2], -0.25f, 1e-4f);
        // Nothing comes out ahead of the response's own delay.
        EXPECT_EQ (left[0], 0.0f);
    }
}

TEST_F (JobFixture, FailuresStickUntilAValueChanges)
{
    const auto empty = newJob();
    // An empty name fails within one convolution pass, with no loader pass needed.
    request (*empty, {});
    convolution.runPass();
    EXPECT_EQ (empty->getState(), failed);

    const auto missing = newJob();
    request (*missing, folder.path ("missing.wav"));
    passes();
    EXPECT_EQ (missing->getState(), failed);

    // Repeating an identical request leaves the failure in place. Changing only the start fraction
    // puts the job back to requested.
    request (*missing, folder.path ("missing.wav"));
    EXPECT_EQ (missing->getState(), failed);
    request (*missing, folder.path ("missing.wav"), 0.25f);
    EXPECT_EQ (missing->getState(), requested);
}

// A response that names no regular file fails its job at once, so the jobs behind it are not held
// back, and the file is never opened.
TEST_F (JobFixture, SpecialFilesFailTheirJobWithoutBlockingLaterOnes)
{
    // Opening a named pipe for reading would block until a writer appears, so the test also checks
    // that it was never opened.
    const test::WatchedFifo fifo (folder.folder.getChildFile ("pipe.wav"));
    ASSERT_TRUE (fifo.exists());
    folder.folder.getChildFile ("folder.wav").createDirectory();
    folder.write ("real.wav", makeWav ({}));

    const auto pipe = newJob(), directory = newJob(), real = newJob();
    request (*pipe, fifo.getPath());
    request (*directory, folder.path ("folder.wav"));
    request (*real, folder.path ("real.wav"));
    // Six rounds give the job behind the two special files room to finish.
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
    // `beginWork` moves the job into working. Any request made after that must leave both name and
    // settings unchanged.
    ASSERT_TRUE (job->beginWork());

    request (*job, folder.path ("b.wav"), 0.5f);
    EXPECT_EQ (job->getState(), working);
    EXPECT_EQ (job->getSampleName(), folder.path ("a.wav"));
    EXPECT_EQ (job->getSettings().startFraction, 0.0f);
}

TEST_F (JobFixture, ALaterJobWaitsBehindAFileStillLoading)
{
    folder.write ("first.wav", makeWav ({}));
    folder.write ("second.wav", makeWav ({}));
    // `second.wav` is already loaded before any job exists, while `first.wav` is not.
    samples.getOrCreate (folder.path ("second.wav"));
    samples.runLoaderPass();
    ASSERT_EQ (samples.find (folder.path ("second.wav"))->getState(), SampleFileManager::loaded);

    const auto first = newJob(), second = newJob();
    request (*first, folder.path ("first.wav"));
    request (*second, folder.path ("second.wav"));
    // The first job waits for its file. The second job, although its file is ready, stays queued
    // behind it.
    convolution.runPass();
    EXPECT_EQ (first->getState(), requested);
    EXPECT_EQ (second->getState(), requested);

    samples.runLoaderPass();
    convolution.runPass();
    EXPECT_EQ (first->getState(), ready);
    // The pass that readied the first job left the second still requested, so it needs one more
    // pass.
    EXPECT_EQ (second->getState(), requested);
    convolution.runPass();
    EXPECT_EQ (second->getState(), ready);
}

TEST_F (JobFixture, OfflineWaitGivesUpAfterASecond)
{
    const auto job = newJob();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // No passes run and the file does not exist, so the blocking request returns after about a
    // second with the job still requested.
    request (*job, folder.path ("never.wav"), 0.0f, true);
    const auto waited = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_EQ (job->getState(), requested);
    EXPECT_GE (waited, 999.0);
}

TEST_F (JobFixture, RemovedJobsAreDroppedByTheNextPass)
{
    const auto kept = newJob(), removed = newJob();
    // The flag is set directly. The next pass drops that job and leaves the other one untouched.
    removed->removeRequested = true;
    convolution.runPass();
    EXPECT_EQ (convolution.getNumJobs(), 1);
    EXPECT_FALSE (kept->removeRequested);
}
} // namespace tarvex::ConvolutionDataManager
