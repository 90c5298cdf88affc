#include "EngineFixtures.h"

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

            const int wetGain = TC::addMacroControl (engine.holder, TC::findModTargetIndex (engine.holder, TC::findDeviceIndex (engine.holder, "Gain Wet"), "gain"));
            ASSERT_TRUE (TC::setMacroValue (engine.holder, wetGain, 1.0f));
            engine.prepare (48000.0, 512, 2, offline);

            if (! offline)
            {
                ASSERT_TRUE (engine.renderUntilFadedIn());
            }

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

                loudest = std::max (loudest, buffer.getMagnitude (0, 512));
            }

            EXPECT_GT (loudest, 0.01f);
            EXPECT_LT (loudest, 16.0f);
        }
    }
}
} // namespace tarvex::test
