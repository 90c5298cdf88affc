/*
 * Loads the stored mode documents from disk and renders noise through each one via the Engine
 * fixture, checking that the output stays finite and audible and that metering leaves the samples
 * untouched. Each render loads a document, copies its host values into the live ones, prepares the
 * engine at 48 kHz in stereo and then feeds seeded noise block by block, so two renders with the
 * same seed get identical input.
 */
#include "EngineFixtures.h"

#include "catalogue/DataModelDeviceBase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace TC = tarvexlib::TarvexCore;

// Each stored mode document loads through the facade and plays noise into finite, audible output,
// in real time as in offline rendering, with the wet gain the plug-in drives through a control
// source of its own.
TEST (ModeDocumentsPlay, EveryModeDocumentRendersFiniteAudio)
{
    // Only files named mode_*.xml directly in the directory count, and there must be exactly nine,
    // so adding or removing a document fails this until the count is changed.
    const auto files = juce::File (QUORVANE_MODE_DOCUMENTS_DIR).findChildFiles (juce::File::findFiles, false, "mode_*.xml");
    ASSERT_EQ (files.size(), 9);

    for (const bool offline : { false, true })
    {
        for (const auto& file : files)
        {
            SCOPED_TRACE (file.getFileName() + (offline ? " offline" : ""));
            Engine engine;
            ASSERT_TRUE (engine.load (binaryDocument (file.loadFileAsString())));
            engine.holder->liveHostValues = engine.holder->documentHostValues;

            // Looks up the device named Gain Wet, then its gain target, and adds a macro control
            // on it; setting that macro to 1 fixes the wet gain before prepare.
            const int wetGain = TC::addMacroControl (engine.holder, TC::findModTargetIndex (engine.holder, TC::findDeviceIndex (engine.holder, "Gain Wet"), "gain"));
            ASSERT_TRUE (TC::setMacroValue (engine.holder, wetGain, 1.0f));
            engine.prepare (48000.0, 512, 2, offline);

            if (! offline)
            {
                // The real-time engine is rendered until faded in before the measured blocks;
                // offline, measuring starts at once.
                ASSERT_TRUE (engine.renderUntilFadedIn());
            }

            // A fixed seed gives the same noise, uniform in −0.5 to 0.5, for every document and
            // both modes.
            juce::Random random (7);
            float loudest = 0.0f;

            for (int block = 0; block < 50; ++block)
            {
                juce::AudioBuffer<float> buffer (2, 512);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (c, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

                engine.process (buffer);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << "block " << block << " sample " << i;

                // With two arguments getMagnitude is the peak over all channels of samples 0 to
                // 511; loudest must end above 0.01 and below 16.
                loudest = std::max (loudest, buffer.getMagnitude (0, 512));
            }

            EXPECT_GT (loudest, 0.01f);
            EXPECT_LT (loudest, 16.0f);
        }
    }
}

// Port peaks are tracked only while metering is requested, and tracking them changes no sample:
// the same mode renders bit for bit alike with and without, and only the metered engine's band
// output meter moves.
TEST (ModeDocumentsPlay, MetersMoveOnlyWhenRequestedAndChangeNoSample)
{
    const auto document = binaryDocument (juce::File (QUORVANE_MODE_DOCUMENTS_DIR).getChildFile ("mode_3band_stress.xml").loadFileAsString());

    struct Render
    {
        // 20 blocks of 256 samples, 5120 in all, which both block sizes divide exactly, so no
        // block runs past the end.
        juce::AudioBuffer<float> audio { 2, 20 * 256 };
        float bandOutputPeak = 0.0f;
    };

    const auto render = [&document] (bool metered, int blockSize)
    {
        Render result;
        Engine engine;
        EXPECT_TRUE (engine.load (document));
        engine.holder->liveHostValues = engine.holder->documentHostValues;
        // The only setting that differs between the two renders.
        engine.holder->meteringRequested = metered;
        engine.prepare (48000.0, blockSize, 2, true);

        auto& devices = engine.holder->dataModel->getDevices();
        auto* band = dynamic_cast<DataModelDeviceBase*> (devices.getElement (TC::findDeviceIndex (engine.holder, "Gain Low 2")));
        EXPECT_NE (band, nullptr);

        // Same seed in both renders, so any sample difference can come only from metering.
        juce::Random random (3);
        auto& audio = result.audio;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            // This buffer refers to audio's memory from start on rather than copying it, so
            // process writes its output back into result.audio in place.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, blockSize);
            engine.process (block);

            if (band != nullptr)
                result.bandOutputPeak = std::max (result.bandOutputPeak, band->portMeters.takeOutputPeak (0));
        }

        return result;
    };

    for (const int blockSize : { 1, 256 })
    {
        SCOPED_TRACE (blockSize);
        const auto metered = render (true, blockSize);
        const auto unmetered = render (false, blockSize);

        EXPECT_GT (metered.bandOutputPeak, 0.0f);
        EXPECT_EQ (unmetered.bandOutputPeak, 0.0f);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < metered.audio.getNumSamples(); ++i)
                ASSERT_EQ (metered.audio.getSample (c, i), unmetered.audio.getSample (c, i)) << c << " " << i;
    }
}
} // namespace tarvex::test
