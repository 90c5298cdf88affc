/*
 * Drives QuorvaneVisualizer through a processor's shared state and a clock the test owns, then
 * inspects the images it renders. For each frame the test writes band meter peaks and an envelope
 * value, advances the clock and the last-processed time, and calls update. Rendering paints a
 * component snapshot, after which the visualizer's own image is read back. The tests check where
 * ink falls around the middle rows, which bands are read, how read peaks decay, idle and muted
 * greying, scaling, tiny sizes and broken meters. The last test feeds real audio through the
 * processor's own state.
 */
#include "catalogue/DeviceFactory.h"
#include "catalogue/ModSourceFactory.h"
#include "editor/QuorvaneVisualizer.h"
#include "plugin/editor/EditorTestSupport.h"
#include "plugin/processor/ProcessorFixtures.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

namespace quorvane::test
{
namespace
{
    // Type ids passed to the device and mod source factories to create the meter objects.
    constexpr int gainLinTypeId = 1500;
    constexpr int envelopeFollowerTypeId = 300;

    // The state a processor shares after loading a mode, with band meters the test drives as the
    // engine would, and a clock the test moves.
    class VisualizerTest : public ::testing::Test
    {
    protected:
        VisualizerTest()
        {
            // The state points at the processor's parameter sets, so setRaw on the processor
            // changes what the visualizer reads.
            state.hostParameters = &processor.getHostParameters();
            state.internalParameters = &processor.getInternalParameters();
            state.loadedBandIndex = 0;
            // Every band gets its own input and output gain device and envelope follower, so any
            // band index can be loaded later.
            for (auto& band : state.bandMeters)
                band = { tarvex::createDevice (gainLinTypeId, {}), tarvex::createDevice (gainLinTypeId, {}),
                         tarvex::createModSource (envelopeFollowerTypeId, {}) };
            // A height of 140 puts the middle between rows 69 and 70, which the row checks rely
            // on.
            visualizer.setSize (704, 140);
        }

        void setMeters (int band, float in, float out, float envelope)
        {
            // Only port slot 0 of each device's output peaks is written.
            auto& meters = state.bandMeters[static_cast<size_t> (band)];
            meters.input->portMeters.outputPeaks[0].store (in);
            meters.output->portMeters.outputPeaks[0].store (out);
            meters.envelope->outputValue = envelope;
        }

        // Frames 33 ms apart, each after a processed block, with the same meters for band 1.
        void playFrames (int count, float in, float out, float envelope = 0.0f)
        {
            for (int frame = 0; frame < count; ++frame)
            {
                setMeters (0, in, out, envelope);
                // The clock and the last-processed time move together, so every update sees a
                // block that has just finished and the visualizer stays active.
                now += 33;
                state.lastProcessTimeMs = now;
                visualizer.update();
            }
        }

        juce::Image render (float scale = 1.0f)
        {
            // Paints a snapshot at the given scale. The test then reads the visualizer's own
            // image, not the snapshot.
            visualizer.createComponentSnapshot (visualizer.getLocalBounds(), true, scale);
            return visualizer.getImage();
        }

        // The rows of a column that are not transparent.
        static std::vector<int> inkedRows (const juce::Image& image, int x)
        {
            std::vector<int> rows;
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    rows.push_back (y);
            return rows;
        }

        // Assumes both images have the same size, which holds for renders at one component size.
        static bool sameImage (const juce::Image& a, const juce::Image& b)
        {
            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                        return false;
            return true;
        }

        static float largestSaturation (const juce::Image& image)
        {
            auto largest = 0.0f;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (const auto colour = image.getPixelAt (x, y); colour.getAlpha() > 64)
                        largest = juce::jmax (largest, colour.getSaturation());
            return largest;
        }

        // Declaration order matters: the visualizer is built last because it holds references to
        // state and now.
        QuorvaneAudioProcessor processor;
        ProcessorSharedState state;
        std::int64_t now = 1000000;
        // The clock lambda returns now, so each test sets the time by assigning to it.
        QuorvaneVisualizer visualizer { state, [this] { return now; } };
    };
} // namespace

TEST_F (VisualizerTest, EqualPeaksCoverOnlyTheRowsNextToTheMiddle)
{
    // Two frames beyond the history length make sure every history slot holds these meters.
    playFrames (QuorvaneVisualizer::historyLength + 2, 0.5f, 0.5f);
    const auto image = render();
    ASSERT_EQ (image.getWidth(), 704);
    ASSERT_EQ (image.getHeight(), 140);

    // Gain 0 gives every band an extent of 256: rows 69 and 70 are half covered, nothing beyond.
    for (const auto x : { 20, 180, 351, 352, 500, 690 })
        EXPECT_EQ (inkedRows (image, x), (std::vector<int> { 69, 70 })) << "column " << x;
}

TEST_F (VisualizerTest, OutputAboveInputSpreadsFromTheMiddle)
{
    // tanh (0.5) x 0.9 (the gain window in the middle) x 69 rows: 29 rows on each side and a
    // partly covered one.
    playFrames (QuorvaneVisualizer::historyLength + 2, 0.25f, 0.75f);
    const auto rows = inkedRows (render(), 352);
    ASSERT_FALSE (rows.empty());
    // The ink runs from row 40 to row 99 inclusive, which is 60 rows around the middle pair 69 and
    // 70.
    EXPECT_EQ (rows.front(), 69 - 29);
    EXPECT_EQ (rows.back(), 70 + 29);
    EXPECT_EQ (rows.size(), 60u);

    // The edges show the oldest frames through a closing window: less than the middle.
    const auto edge = inkedRows (render(), 30);
    EXPECT_LT (edge.size(), rows.size());
    EXPECT_GT (edge.size(), 2u);
}

TEST_F (VisualizerTest, OnlyLoadedBandsReadTheirMeters)
{
    // Band 2 meters say "pushed", but one band is loaded: its history stays at zero.
    for (int frame = 0; frame < QuorvaneVisualizer::historyLength; ++frame)
    {
        // Band 2's meters are rewritten every frame, because playFrames itself writes band 1 only.
        setMeters (1, 0.0f, 1.0f, 0.5f);
        playFrames (1, 0.5f, 0.5f);
    }
    EXPECT_EQ (inkedRows (render(), 352), (std::vector<int> { 69, 70 }));
    // Reading a peak decays it, as the next test shows, so a value still at 1.0 proves band 2 was
    // never read.
    EXPECT_EQ (state.bandMeters[1].output->portMeters.outputPeaks[0].load(), 1.0f); // never read

    // With index 1 loaded, band 2's pushed meters reach the picture within four frames.
    state.loadedBandIndex = 1;
    for (int frame = 0; frame < 4; ++frame)
    {
        setMeters (1, 0.0f, 1.0f, 0.5f);
        playFrames (1, 0.5f, 0.5f);
    }
    EXPECT_GT (inkedRows (render(), 352).size(), 2u);
}

TEST_F (VisualizerTest, ReadPeaksDecayWithTheClipperAmount)
{
    setRaw (processor.getHostParameters(), ParameterIds::clipper, 0.0f);
    playFrames (1, 0.5f, 0.5f);
    // With the clipper at 0, reading 0.5 leaves 0.4 behind, a factor of 0.8.
    EXPECT_FLOAT_EQ (state.bandMeters[0].output->portMeters.outputPeaks[0].load(), 0.4f);

    setRaw (processor.getHostParameters(), ParameterIds::clipper, 1.0f);
    playFrames (1, 0.5f, 0.5f);
    // At clipper 1 the same read leaves 0.35, a factor of 0.7, so a higher clipper amount makes
    // peaks fall faster.
    EXPECT_FLOAT_EQ (state.bandMeters[0].output->portMeters.outputPeaks[0].load(), 0.35f);
}

TEST_F (VisualizerTest, GreyAndFrozenHalfASecondAfterTheLastBlock)
{
    playFrames (QuorvaneVisualizer::historyLength, 0.1f, 0.9f, 0.3f);
    EXPECT_FALSE (visualizer.isIdle());
    // createCopy matters because juce::Image copies share pixels, and later renders overwrite the
    // visualizer's image.
    const auto active = render().createCopy();
    EXPECT_GT (largestSaturation (active), 0.5f);

    // 499 ms after the last block it still plays; at 500 ms it stops and greys out.
    now = state.lastProcessTimeMs.load() + 499;
    visualizer.update();
    EXPECT_FALSE (visualizer.isIdle());

    now = state.lastProcessTimeMs.load() + 500;
    visualizer.update();
    EXPECT_TRUE (visualizer.isIdle());
    const auto frozen = render().createCopy();
    // Greying drops the largest saturation from above 0.5 to below 0.3.
    EXPECT_LT (largestSaturation (frozen), 0.3f);

    // Frozen: new meters are not read while no block is processed.
    setMeters (0, 0.9f, 0.1f, 0.8f);
    // Time moves but lastProcessTimeMs does not, so the visualizer stays idle through these
    // updates.
    for (int frame = 0; frame < 10; ++frame)
    {
        now += 33;
        visualizer.update();
    }
    EXPECT_TRUE (sameImage (frozen, render()));
    // The input peak is still 0.9 and has not decayed, so the frozen visualizer never read it.
    EXPECT_EQ (state.bandMeters[0].input->portMeters.outputPeaks[0].load(), 0.9f);

    // Blocks again: colour again.
    playFrames (2, 0.1f, 0.9f, 0.3f);
    EXPECT_FALSE (visualizer.isIdle());
}

TEST_F (VisualizerTest, MutedStaysGreyButMoves)
{
    // Muted counts as idle from the first frame, even while blocks keep arriving.
    state.muted = true;
    playFrames (QuorvaneVisualizer::historyLength, 0.1f, 0.9f, 0.3f);
    EXPECT_TRUE (visualizer.isIdle());
    const auto before = render().createCopy();
    EXPECT_LT (largestSaturation (before), 0.3f);

    playFrames (8, 0.5f, 0.5f, 0.0f);
    EXPECT_TRUE (visualizer.isIdle());
    // The history still advances while muted, so the grey picture changes with the new meters.
    EXPECT_FALSE (sameImage (before, render()));
}

TEST_F (VisualizerTest, RendersAtThePhysicalPixelSize)
{
    playFrames (8, 0.2f, 0.6f, 0.4f);
    const auto image = render (2.0f);
    // Scale 2 doubles both sides: 704 × 2 = 1408 and 140 × 2 = 280.
    EXPECT_EQ (image.getWidth(), 1408);
    EXPECT_EQ (image.getHeight(), 280);
}

TEST_F (VisualizerTest, TinySizesDrawNothing)
{
    playFrames (8, 0.2f, 0.6f, 0.4f);
    // Sizes below 2 in either direction must leave the target untouched; the 2 × 2 case only has
    // to keep a valid image.
    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (1, 140), juce::Point<int> (704, 1), juce::Point<int> (2, 2) })
    {
        visualizer.setSize (size.x, size.y);
        juce::Image target (juce::Image::ARGB, 8, 8, true);
        {
            juce::Graphics g (target);
            visualizer.paint (g);
        }
        const auto& image = visualizer.getImage();
        // Even at zero size, the kept image is at least 1 × 1.
        EXPECT_GE (image.getWidth(), 1);
        EXPECT_GE (image.getHeight(), 1);
        if (size.x >= 2 && size.y >= 2)
            continue;
        for (int y = 0; y < target.getHeight(); ++y)
            for (int x = 0; x < target.getWidth(); ++x)
                EXPECT_EQ (target.getPixelAt (x, y).getAlpha(), 0) << size.x << " x " << size.y;
    }
}

TEST_F (VisualizerTest, MissingBandObjectsAndWildMetersReadAsZero)
{
    // With index 2 loaded, the NaN and infinite peaks written below are within the range of bands
    // that can be read.
    state.loadedBandIndex = 2;
    // The meters are written before the envelope is cleared, because setMeters writes through the
    // envelope pointer.
    setMeters (2, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f);
    state.bandMeters[1] = {};
    state.bandMeters[2].envelope = nullptr;
    // Band 1 also gets an envelope of 1e30. The test passes when rendering finishes at the normal
    // size.
    playFrames (QuorvaneVisualizer::historyLength, 0.5f, 0.5f, 1.0e30f);
    const auto image = render();
    EXPECT_EQ (image.getWidth(), 704);
}

TEST_F (VisualizerTest, MovesWithTheAudioPlayingThroughTheProcessor)
{
    // The processor's own shared state, with the band meters its mode load retained.
    auto& shared = processor.getSharedState();
    setRaw (processor.getInternalParameters(), ParameterIds::mode, 4.0f); // "2-Band Push"
    setRaw (processor.getHostParameters(), ParameterIds::band1Push, 0.8f);
    setRaw (processor.getHostParameters(), ParameterIds::band2Push, 0.8f);
    // This visualizer is built from the state alone, without the fixture's clock.
    QuorvaneVisualizer playing { shared };
    playing.setSize (704, 140);
    const auto snapshot = [&playing]
    {
        playing.createComponentSnapshot (playing.getLocalBounds(), true, 1.0f);
        return playing.getImage().createCopy();
    };

    prepareOffline (processor);
    // A fixed seed keeps the noise, and so the meters, the same on every run.
    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto playFrame = [&] (int frame)
    {
        // Noise in bursts: one loud block in four.
        const auto level = frame % 4 == 0 ? 0.5f : 0.05f;
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, level * (2.0f * random.nextFloat() - 1.0f));
        // Each block updates the shared meters before the visualizer's update reads them.
        processor.processBlock (buffer, midi);
        playing.update();
    };

    for (int frame = 0; frame < QuorvaneVisualizer::historyLength; ++frame)
        playFrame (frame);
    EXPECT_FALSE (playing.isIdle());
    // Both bands of the 2-band mode must show a positive envelope after a history's worth of
    // blocks.
    for (const auto& band : { shared.bandMeters[0], shared.bandMeters[1] })
        EXPECT_GT (band.envelope->outputValue.get(), 0.0f);

    // A pushed band's output stands above its input: the picture spreads from the middle.
    const auto before = snapshot();
    EXPECT_GT (inkedRows (before, 352).size(), 2u);

    for (int frame = 0; frame < 6; ++frame)
        playFrame (frame + 1);
    EXPECT_FALSE (sameImage (before, snapshot()));
}
} // namespace quorvane::test
