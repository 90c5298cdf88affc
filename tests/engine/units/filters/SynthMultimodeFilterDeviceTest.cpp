/*
 * Tests the multimode filter, built by type id 4000, through a MultiFilter fixture with the cutoff
 * fixed at 1000 Hz. It checks the gain of the state-variable types at the cutoff, that the
 * allpasses are flat, and which types pass a constant input. It also checks the vintage types
 * against a SingleSampleLadderFilter run with the same settings, and the cases that pass the input
 * through: dry mix, off, and types outside the list. Last, it checks that a type change makes the
 * unit match a fresh one from the next block.
 */
#include "FilterTestSignals.h"

#include "catalogue/filters/DataModelMultimodeFilterDevice.h"
#include "engine/units/dsp/DspTestSignals.h"
#include "units/dsp/SingleSampleLadderFilter.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
using Type = DataModelMultimodeFilterDevice::FilterType;

struct MultiFilter : RuntimeDevice<DataModelMultimodeFilterDevice>
{
    // Cutoff 1000 Hz and the given type and "q", committed as a silent rebuild would.
    MultiFilter (int type, float q = 0.0f) : RuntimeDevice (4000)
    {
        set (device.getCutoff().frequency, 1000.0f);
        set (device.getQ().generic, q);
        setType (type);
    }

    void setType (int type)
    {
        // The type is written straight to committedValue rather than through set(); block() then
        // passes it to the unit.
        device.getFilterType().committedValue = type;
        block();
    }
};
} // namespace

TEST (SynthMultimodeFilterDevice, StateVariableTypesHaveTheirGainAtTheCutoff)
{
    struct Row
    {
        int type;
        float q;
        double gain;
    };

    // "q" 0 is the Butterworth resonance 0.7071 (0.3535 per stage at 24 dB), "q" 1 resonance 10.
    const Row rows[] {
        { Type::lowPass12, 0.0f, 0.7071 },  { Type::bandPass12, 0.0f, 0.7071 }, { Type::highPass12, 0.0f, 0.7071 },
        { Type::lowPass24, 0.0f, 0.125 },   { Type::bandPass24, 0.0f, 0.125 },  { Type::highPass24, 0.0f, 0.125 },
        { Type::notch12, 0.0f, 0.0 },       { Type::notch24, 0.0f, 0.0 },       { Type::allPass12, 0.0f, 1.0 },
        { Type::allPass24, 0.0f, 1.0 },     { Type::lowPass12, 1.0f, 10.0 },    { Type::lowPass24, 1.0f, 25.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (DataModelMultimodeFilterDevice::filterTypeToText (row.type) + " q " + juce::String (row.q));
        MultiFilter filter (row.type, row.q);
        // The tolerance is 2e-3 up to unity gain and grows with the gain above it: 0.02 at gain 10
        // and 0.05 at gain 25.
        EXPECT_NEAR (steadySineGain (filter, 1000.0), row.gain, 2.0e-3 * std::max (1.0, row.gain));
    }
}

TEST (SynthMultimodeFilterDevice, AllpassesPassEveryFrequencyAndOnlyLowPassesPassDirectCurrent)
{
    for (const int type : { (int) Type::allPass12, (int) Type::allPass24 })
    {
        for (const double f : { 60.0, 400.0, 3000.0, 12000.0 })
        {
            MultiFilter filter (type, 0.5f);
            EXPECT_NEAR (steadySineGain (filter, f), 1.0, 2.0e-3) << type << " at " << f;
        }
    }

    struct Row
    {
        int type;
        float dc;
    };

    // A constant 0.5 runs for 48000 samples, one second at 48 kHz; only the low passes must end at
    // 0.5 and all the others at 0.
    for (const auto& row : { Row { Type::lowPass12, 1.0f }, Row { Type::lowPass24, 1.0f }, Row { Type::bandPass12, 0.0f },
                             Row { Type::bandPass24, 0.0f }, Row { Type::highPass12, 0.0f }, Row { Type::highPass24, 0.0f },
                             Row { Type::vintageHighPass12, 0.0f }, Row { Type::vintageHighPass24, 0.0f } })
    {
        MultiFilter filter (row.type, 0.3f);
        Frame out;
        for (int n = 0; n < 48000; ++n)
            out = filter.sample ({ 0.5f, 0.5f });
        EXPECT_NEAR (out.left, 0.5f * row.dc, 1.0e-4f) << row.type;
        EXPECT_NEAR (out.right, 0.5f * row.dc, 1.0e-4f) << row.type;
    }
}

TEST (SynthMultimodeFilterDevice, VintageTypesRunTheLadderInTheirModeWithTheirDrive)
{
    using Mode = juce::dsp::LadderFilterMode;
    // modes[i] pairs with type vintageLowPass12 + i, so the six vintage types are taken to follow
    // each other in this order.
    const Mode modes[] { Mode::LPF12, Mode::LPF24, Mode::BPF12, Mode::BPF24, Mode::HPF12, Mode::HPF24 };

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        MultiFilter filter (Type::vintageLowPass12 + i, 0.6f);
        // Drive 0.3 corresponds to a ladder drive of 1 + 10 × 0.3 = 4, as the reference below
        // uses.
        filter.set (filter.device.getDrive().generic, 0.3f);
        filter.block();

        // Settings given from the first sample on, so the ladder's own smoothing glides to them.
        SingleSampleLadderFilter reference;
        // A one-channel reference is enough because both input channels are the same; the test
        // then checks that right equals left.
        reference.prepare ({ filter.engineRate, 32, 1 });
        reference.setMode (modes[i]);

        for (const float x : noise (2000, 3))
        {
            // The settings are given again before every sample, as the device would, so the
            // ladder's own smoothing moves both the same way.
            reference.setCutoffFrequencyHz (1000.0f);
            reference.setResonance (0.6f);
            reference.setDrive (1.0f + 10.0f * 0.3f);
            const float expected = reference.processSingleSample (x, 0);
            const auto out = filter.sample ({ x, x });
            // The tolerance is 1e-6 absolute plus 0.01% of the expected value.
            ASSERT_NEAR (out.left, expected, 1.0e-6f + 1.0e-4f * std::abs (expected));
            ASSERT_EQ (out.right, out.left);
        }
    }
}

TEST (SynthMultimodeFilterDevice, DryWetOffAndTypesOutsideTheListGiveTheInput)
{
    const auto input = noise (6000, 4);

    const auto passesInput = [&input] (MultiFilter& filter, int from)
    {
        for (int n = 0; n < (int) input.size(); ++n)
        {
            const auto out = filter.sample ({ input[(size_t) n], -input[(size_t) n] });
            // From sample `from` on, the output must equal the stereo input exactly.
            if (n >= from && ! (out == Frame { input[(size_t) n], -input[(size_t) n] }))
                return false;
        }
        return true;
    };

    // A high pass 24 at full resonance makes any wet signal left in the mix obvious.
    MultiFilter dry (Type::highPass24, 1.0f);
    dry.set (dry.device.getDryWet().generic, 0.0f);
    dry.block();
    EXPECT_TRUE (passesInput (dry, 4000)) << "once the mix has glided to dry";

    MultiFilter off (Type::vintageLowPass24, 1.0f);
    off.device.getOn().committedValue = false;
    off.block();
    EXPECT_TRUE (passesInput (off, 4000)) << "once the fade has ended";

    // Types 16, 40 and -1 lie outside the filter list and must pass the input from the first
    // sample, even with drywet at its default.
    for (const int type : { 16, 40, -1 })
    {
        MultiFilter none (type, 1.0f);
        EXPECT_TRUE (passesInput (none, 0)) << type << " whatever drywet says";
    }
}

TEST (SynthMultimodeFilterDevice, ATypeChangeClearsTheFiltersAtTheNextBlock)
{
    const auto input = noise (2000, 8);

    // Each pair changes filter family: state-variable to state-variable, state-variable to
    // vintage, and vintage to state-variable.
    for (const auto& [from, to] : { std::pair { (int) Type::lowPass24, (int) Type::bandPass12 },
                                    std::pair { (int) Type::highPass12, (int) Type::vintageLowPass24 },
                                    std::pair { (int) Type::vintageBandPass24, (int) Type::notch24 } })
    {
        SCOPED_TRACE (juce::String (from) + " to " + juce::String (to));
        MultiFilter filter (from, 0.8f);
        for (const float x : input)
            filter.sample ({ x, x });

        filter.setType (to);
        MultiFilter fresh (to, 0.8f);

        for (const float x : input)
            ASSERT_EQ (filter.sample ({ x, x }), fresh.sample ({ x, x }));
    }
}
} // namespace tarvex::test
