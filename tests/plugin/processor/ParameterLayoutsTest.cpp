/*
 * Pins the parameter layouts the processor publishes: twelve host parameters, and seven private
 * ones attached to a separate processor so the host never sees them. Each layout is compared in
 * order with a table of expected ID, version hint, name, range, default and automatable flag.
 * Further tests pin choice lists, range shapes and the text conversions used for display and host
 * text entry.
 */
#include "ProcessorFixtures.h"

#include "processor/ParameterIds.h"
#include "processor/ParameterLayouts.h"
#include "processor/ParameterText.h"

namespace quorvane
{
namespace
{
    // One row per parameter, in the order the layout must list them; minimum, maximum and default
    // are raw values, not normalised.
    struct Expected
    {
        const char* id;
        int versionHint;
        const char* name;
        float minimum, maximum, defaultValue;
        bool automatable;
    };

    // The host list ends with the mode, which is listed but not automatable.
    const Expected hostParameters[] = {
        { "pb1push", 1, "Band 1 Push", 0, 1, 0, true },
        { "pb2push", 1, "Band 2 Push", 0, 1, 0, true },
        { "pb3push", 1, "Band 3 Push", 0, 1, 0, true },
        { "pb12xf", 2, "Band 1/2 Xover", 20, 16000, 125, true },
        { "pb23xf", 2, "Band 2/3 Xover", 20, 16000, 2750, true },
        { "pingain", 1, "Input Gain", 0, 1, 1, true },
        { "pdenoise", 1, "Denoise", 0, 1, 0, true },
        { "pclipper", 1, "Clipper", 0, 1, 0, true },
        { "poutgain", 1, "Wet Gain", 0, 1, 1, true },
        { "pdrygain", 1, "Dry Gain", 0, 1, 0, true },
        { "penable", 1, "Enable", 0, 1, 1, true },
        { "poperation", 1, "Mode", 0, 8, 0, false },
    };

    // The mode appears here again with a different version hint; the link offsets span -1..1
    // around a default of 0.
    const Expected internalParameters[] = {
        { "poperation", 2, "Mode", 0, 8, 0, false },
        { "pb12link", 2, "Band 1/2 Link", 0, 1, 0, false },
        { "pb12loff", 3, "Band 1/2 Link Offset", -1, 1, 0, false },
        { "pb23link", 2, "Band 2/3 Link", 0, 1, 0, false },
        { "pb23loff", 3, "Band 2/3 Link Offset", -1, 1, 0, false },
        { "plinp", 2, "Linear Phase", 0, 1, 0, false },
        { "povs", 2, "Oversample", 0, 2, 0, false },
    };

    template <size_t N>
    void expectLayout (const juce::Array<juce::AudioProcessorParameter*>& parameters, const Expected (&expected)[N])
    {
        // A count mismatch stops the comparison at once, since indexing past either array would be
        // invalid.
        ASSERT_EQ (parameters.size(), (int) N);
        for (size_t i = 0; i < N; ++i)
        {
            const auto& e = expected[i];
            // Every parameter must be a ranged one, or the range and default checks could not run.
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
            ASSERT_NE (parameter, nullptr);
            SCOPED_TRACE (e.id);
            EXPECT_EQ (parameter->getParameterID(), e.id);
            EXPECT_EQ (parameter->getVersionHint(), e.versionHint);
            // 100 is a length limit large enough that no name is shortened.
            EXPECT_EQ (parameter->getName (100), e.name);
            EXPECT_EQ (parameter->getLabel(), "");
            EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
            EXPECT_FALSE (parameter->isMetaParameter());
            EXPECT_EQ (parameter->isAutomatable(), e.automatable);
            EXPECT_FLOAT_EQ (parameter->getNormalisableRange().start, e.minimum);
            EXPECT_FLOAT_EQ (parameter->getNormalisableRange().end, e.maximum);
            // The default is held normalised, so it is mapped back to the raw range before
            // comparing; 1e-3 absorbs rounding in that round trip.
            EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getDefaultValue()), e.defaultValue, 1e-3f);
        }
    }
} // namespace

TEST (ParameterLayouts, HostSeesTwelveParametersInLayoutOrder)
{
    QuorvaneAudioProcessor processor;
    expectLayout (processor.getParameters(), hostParameters);
    EXPECT_EQ (processor.getBypassParameter(), nullptr); // each wrapper adds its own
}

TEST (ParameterLayouts, PrivateParametersBelongToTheUnpublishedProcessor)
{
    QuorvaneAudioProcessor processor;
    auto& internal = processor.getInternalParameters();
    expectLayout (internal.processor.getParameters(), internalParameters);
    // The private parameters are attached to a different AudioProcessor object than the one the
    // host loads.
    EXPECT_NE (&internal.processor, static_cast<juce::AudioProcessor*> (&processor));
    // None of the private IDs may resolve in the host state either.
    for (const auto* id : { "pb12link", "pb12loff", "pb23link", "pb23loff", "plinp", "povs" })
        EXPECT_EQ (processor.getHostParameters().getParameter (id), nullptr) << id;
}

TEST (ParameterLayouts, ChoicesAndRangeShapes)
{
    EXPECT_EQ (makeModeChoices(), (juce::StringArray { "1-Band Nice", "2-Band Nice", "3-Band Nice", "1-Band Push", "2-Band Push",
                                                       "3-Band Push", "1-Band Stress", "2-Band Stress", "3-Band Stress" }));

    QuorvaneAudioProcessor processor;
    auto& host = processor.getHostParameters();
    auto& internal = processor.getInternalParameters();

    // Normalised 1.0 on the mode is its last choice, index 8.
    EXPECT_EQ (host.getParameter (ParameterIds::mode)->getText (1.0f, 100), "3-Band Stress");
    // On the 0..2 oversampling range 0.5 maps to 1, whose text is 2x.
    EXPECT_EQ (internal.getParameter (ParameterIds::oversampling)->getText (0.5f, 100), "2x");

    // The crossover knob is logarithmic: its middle is the geometric mean of 20 Hz and 16 kHz.
    EXPECT_NEAR (host.getParameter (ParameterIds::band12Crossover)->convertFrom0to1 (0.5f), 565.685f, 0.01f);
    // Gains: unity at the top, about -11.6 dB in the middle.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (host.getParameter (ParameterIds::inputGain)->convertFrom0to1 (0.5f)), -11.6f, 0.1f);
    // Percentages snap to 0.001.
    EXPECT_FLOAT_EQ (host.getParameter (ParameterIds::band1Push)->convertFrom0to1 (0.12345f), 0.123f);
}

TEST (ParameterText, TableOfConversions)
{
    // Percent text rounds to a whole percent (0.456 gives 46 %), while reading back keeps only the
    // whole number, so 45.9 reads as 0.45 and unreadable text as 0.
    EXPECT_EQ (percentToText (0.456f), "46 %");
    EXPECT_FLOAT_EQ (textToPercent ("45 %"), 0.45f);
    EXPECT_FLOAT_EQ (textToPercent ("45.9"), 0.45f);
    EXPECT_FLOAT_EQ (textToPercent ("abc"), 0.0f);

    // Hertz text reads only the leading whole number, so "1.5 kHz" gives 1, the same rule that
    // makes a host's '2.5k' read as 2 Hz below.
    EXPECT_EQ (frequencyToHzText (125.0f), "125 Hz");
    EXPECT_FLOAT_EQ (textToHertz ("1500 Hz"), 1500.0f);
    EXPECT_FLOAT_EQ (textToHertz ("1.5 kHz"), 1.0f);

    EXPECT_EQ (gainToDecibelText (1.0f), "0.0 dB");
    EXPECT_EQ (gainToDecibelText (0.5f), "-6.0 dB");
    // 0.0001 is exactly -80 dB; 1e-6 (-120 dB), zero and NaN all show as -Inf.
    EXPECT_EQ (gainToDecibelText (0.0001f), "-80.0 dB");
    EXPECT_EQ (gainToDecibelText (1.0e-6f), "-Inf dB");
    EXPECT_EQ (gainToDecibelText (0.0f), "-Inf dB");
    EXPECT_EQ (gainToDecibelText (std::numeric_limits<float>::quiet_NaN()), "-Inf dB");
    // A number without a minus sign reads as the same cut, so "6", "-6" and "-6,0 dB" with a comma
    // all give 10^(-6/20) ≈ 0.501187; -100 dB gives silence, and text that is not a number gives
    // unity.
    EXPECT_NEAR (textToGain ("6"), 0.501187f, 1e-5f);
    EXPECT_NEAR (textToGain ("-6"), 0.501187f, 1e-5f);
    EXPECT_NEAR (textToGain ("-6,0 dB"), 0.501187f, 1e-5f);
    EXPECT_EQ (textToGain ("-100 dB"), 0.0f);
    EXPECT_EQ (textToGain ("nothing"), 1.0f);

    EXPECT_EQ (boolToOnOffText (true), "On");
    EXPECT_EQ (boolToOnOffText (false), "Off");
    // Case does not matter, and a number counts as on when it is not zero.
    EXPECT_TRUE (textToBool ("ON"));
    EXPECT_FALSE (textToBool ("off"));
    EXPECT_FALSE (textToBool ("0"));
    EXPECT_TRUE (textToBool ("2"));
    EXPECT_FALSE (textToBool ("maybe"));

    EXPECT_EQ (frequencyToText (125.0f), "125 Hz");
    EXPECT_EQ (frequencyToText (1500.0f), "1.5 kHz");
    EXPECT_EQ (frequencyToText (16000.0f), "16 kHz");
    // Short bare numbers such as "2.5" and "20" read as kilohertz here, while "150" and "20.5"
    // stay in hertz; a comma and a trailing k are accepted.
    EXPECT_DOUBLE_EQ (textToFrequency ("150"), 150.0);
    EXPECT_DOUBLE_EQ (textToFrequency ("2.5"), 2500.0);
    EXPECT_DOUBLE_EQ (textToFrequency ("2,5k"), 2500.0);
    EXPECT_DOUBLE_EQ (textToFrequency ("20"), 20000.0);
    EXPECT_DOUBLE_EQ (textToFrequency ("20.5"), 20.0);
}

TEST (ParameterText, CrossoverMapInSinglePrecision)
{
    // The expected values fit ln(f / 20) / ln(800), where 800 = 16000 / 20: 125 Hz gives ln 6.25 /
    // ln 800 ≈ 1.833 / 6.685 ≈ 0.27415.
    EXPECT_FLOAT_EQ (crossoverTo0To1 (20.0f), 0.0f);
    EXPECT_NEAR (crossoverTo0To1 (125.0f), 0.27415f, 1e-5f);
    EXPECT_NEAR (crossoverTo0To1 (2750.0f), 0.73656f, 1e-5f);
    EXPECT_NEAR (crossoverTo0To1 (16000.0f), 1.0f, 1e-6f);
    EXPECT_NEAR (crossoverFrom0To1 (0.0f), 20.0f, 1e-4f);
    EXPECT_NEAR (crossoverFrom0To1 (1.0f), 16000.0f, 0.1f);
}

TEST (ParameterText, HostTextEntryGoesThroughTheParameter)
{
    QuorvaneAudioProcessor processor;
    auto& host = processor.getHostParameters();

    // A host's '2.5k' reads as 2 Hz and is clamped to the bottom of the crossover range.
    auto* crossover = host.getParameter (ParameterIds::band12Crossover);
    EXPECT_FLOAT_EQ (crossover->convertFrom0to1 (crossover->getValueForText ("2.5k")), 20.0f);

    auto* gain = host.getParameter (ParameterIds::wetGain);
    // Host entry "6" on the wet gain reads as a 6 dB cut and shows back as -6.0 dB.
    EXPECT_EQ (gain->getText (gain->getValueForText ("6"), 100), "-6.0 dB");

    auto* enable = host.getParameter (ParameterIds::enable);
    // Enable text is read the way textToBool reads it, and normalised 1 shows as On.
    EXPECT_EQ (enable->getValueForText ("off"), 0.0f);
    EXPECT_EQ (enable->getText (1.0f, 100), "On");
}
} // namespace quorvane
