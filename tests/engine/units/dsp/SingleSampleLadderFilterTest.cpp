/*
 * The check steps SingleSampleLadderFilter one sample at a time and requires bit-identical output
 * to juce::dsp::LadderFilter processing the same 256-sample block. The two filters get the same
 * mode, cutoff, resonance and drive, and the run lasts four passes with a new cutoff set in both
 * after each pass, so their smoothers have to glide the same way. The per-sample path must also
 * make no allocations.
 */
#include "units/dsp/SingleSampleLadderFilter.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (SingleSampleLadderFilter, SteppingOneSampleAtATimeMatchesTheBlockFilter)
{
    const juce::dsp::ProcessSpec processSetup { 48000.0, 256, 1 };
    juce::dsp::LadderFilter<float> blockFilter;
    SingleSampleLadderFilter stepFilter;

    // The cast lets one loop apply the same settings, in the same order, to both filters through
    // the LadderFilter<float> base.
    for (auto* filter : { &blockFilter, static_cast<juce::dsp::LadderFilter<float>*> (&stepFilter) })
    {
        filter->setMode (juce::dsp::LadderFilterMode::LPF24);
        filter->prepare (processSetup);
        filter->setCutoffFrequencyHz (800.0f);
        filter->setResonance (0.6f);
        filter->setDrive (2.0f);
    }

    juce::Random random (3);
    juce::AudioBuffer<float> block (1, 256);
    for (int pass = 0; pass < 4; ++pass)
    {
        for (int n = 0; n < 256; ++n)
            block.setSample (0, n, random.nextFloat() * 2.0f - 1.0f);

        std::vector<float> stepped (256);
        {
            quorvane::test::AllocationCounter counter;
            for (int n = 0; n < 256; ++n)
                stepped[static_cast<size_t> (n)] = stepFilter.processSingleSample (block.getSample (0, n), 0);
            EXPECT_EQ (counter.allocations(), 0);
        }

        juce::dsp::AudioBlock<float> audio (block);
        // The block filter overwrites block in place. It has to run after the stepping loop, which
        // reads the original input from block.
        blockFilter.process (juce::dsp::ProcessContextReplacing<float> (audio));

        for (int n = 0; n < 256; ++n)
            ASSERT_EQ (stepped[static_cast<size_t> (n)], block.getSample (0, n)) << "pass " << pass << " sample " << n;

        // A cutoff change glides through the smoothers in both.
        blockFilter.setCutoffFrequencyHz (3000.0f - 600.0f * static_cast<float> (pass));
        stepFilter.setCutoffFrequencyHz (3000.0f - 600.0f * static_cast<float> (pass));
    }
}
} // namespace tarvex::test
