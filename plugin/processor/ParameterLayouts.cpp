/*
 * Builds two parameter layouts, one seen by hosts and one private, from tables of definitions.
 * Each ParameterDefinition row holds an ID with its version hint, a display name, a kind and a raw
 * default. makeParameter turns the kind into a concrete parameter class with its range and text
 * conversions. makeLayout adds one parameter per row, in table order. The mode ID appears in both
 * tables with different version hints, and makeModeChoices supplies its nine names in mode-index
 * order.
 */
#include "ParameterLayouts.h"

#include "AudioParameterHostValueBool.h"
#include "NonAutomatableParameters.h"
#include "ParameterIds.h"
#include "ParameterText.h"

namespace quorvane
{
namespace
{
    // What a parameter is: its class, range, text conversions and whether hosts may automate it.
    enum class Kind
    {
        percent,       // 0..1 shown as a whole percentage
        crossover,     // 20 Hz .. 16 kHz on a logarithmic map
        gain,          // a linear gain 0..1 shown in dB, unity at the top
        linkOffset,    // -1..1, private, with the framework's own texts
        onOff,         // a switch hosts may automate
        privateOnOff,  // a switch hosts may not automate
        mode,          // one of the nine modes, not automatable
        oversampling   // "Off", "2x", "4x", not automatable
    };

    struct ParameterDefinition
    {
        const char* id;
        // The framework's parameter version hint; the mode has hint 1 in the host table and 2 in
        // the private one.
        int versionHint;
        const char* name;
        Kind kind;
        float defaultValue; // raw: a value in range, a choice index, 0 or 1
    };

    namespace ids = ParameterIds;

    // The table order is the order in which the layout adds the host parameters.
    const ParameterDefinition hostParameters[] = {
        { ids::band1Push, 1, "Band 1 Push", Kind::percent, 0.0f },
        { ids::band2Push, 1, "Band 2 Push", Kind::percent, 0.0f },
        { ids::band3Push, 1, "Band 3 Push", Kind::percent, 0.0f },
        { ids::band12Crossover, 2, "Band 1/2 Xover", Kind::crossover, 125.0f },
        { ids::band23Crossover, 2, "Band 2/3 Xover", Kind::crossover, 2750.0f },
        { ids::inputGain, 1, "Input Gain", Kind::gain, 1.0f },
        { ids::denoise, 1, "Denoise", Kind::percent, 0.0f },
        { ids::clipper, 1, "Clipper", Kind::percent, 0.0f },
        { ids::wetGain, 1, "Wet Gain", Kind::gain, 1.0f },
        { ids::dryGain, 1, "Dry Gain", Kind::gain, 0.0f },
        { ids::enable, 1, "Enable", Kind::onOff, 1.0f },
        { ids::mode, 1, "Mode", Kind::mode, 0.0f },
    };

    const ParameterDefinition internalParameters[] = {
        { ids::mode, 2, "Mode", Kind::mode, 0.0f },
        { ids::band12Link, 2, "Band 1/2 Link", Kind::privateOnOff, 0.0f },
        { ids::band12LinkOffset, 3, "Band 1/2 Link Offset", Kind::linkOffset, 0.0f },
        { ids::band23Link, 2, "Band 2/3 Link", Kind::privateOnOff, 0.0f },
        { ids::band23LinkOffset, 3, "Band 2/3 Link Offset", Kind::linkOffset, 0.0f },
        { ids::linearPhase, 2, "Linear Phase", Kind::privateOnOff, 0.0f },
        { ids::oversampling, 2, "Oversample", Kind::oversampling, 0.0f },
    };

    constexpr float gainSkew = 0.5172f; // unity at the top, about -11.6 dB in the middle

    juce::NormalisableRange<float> crossoverRange()
    {
        // The bounds are given, but both lambdas ignore them and defer to the shared crossover
        // map, so that map alone decides where 20 Hz and 16 kHz land.
        return { 20.0f, 16000.0f,
                 [] (float, float, float proportion) { return crossoverFrom0To1 (proportion); },
                 [] (float, float, float hz) { return crossoverTo0To1 (hz); } };
    }

    juce::AudioParameterFloatAttributes floatTexts (juce::String (*toText) (float, int), float (*fromText) (const juce::String&))
    {
        return juce::AudioParameterFloatAttributes().withStringFromValueFunction (toText).withValueFromStringFunction (fromText);
    }

    juce::AudioParameterBoolAttributes onOffTexts()
    {
        return juce::AudioParameterBoolAttributes().withStringFromValueFunction (boolToOnOffText).withValueFromStringFunction (textToBool);
    }

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterDefinition& definition)
    {
        const juce::ParameterID id { definition.id, definition.versionHint };
        // Only the choice kinds use defaultIndex and only the switches use defaultOn; for example,
        // a default of 1.0 gives index 1 and on.
        const auto defaultIndex = juce::roundToInt (definition.defaultValue);
        const auto defaultOn = definition.defaultValue > 0.5f;

        switch (definition.kind)
        {
            case Kind::percent:
                // The 0.001 interval snaps values to tenths of a percent, while the text shows
                // whole percentages.
                return std::make_unique<juce::AudioParameterFloat> (id, definition.name, juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f),
                                                                    definition.defaultValue, floatTexts (percentToText, textToPercent));
            case Kind::crossover:
                return std::make_unique<juce::AudioParameterFloat> (id, definition.name, crossoverRange(), definition.defaultValue,
                                                                    floatTexts (frequencyToHzText, textToHertz));
            case Kind::gain:
                // Steps of 0.0001 with the skew; a default of 1 is unity gain and 0 is silence, as
                // for Dry Gain.
                return std::make_unique<juce::AudioParameterFloat> (id, definition.name, juce::NormalisableRange<float> (0.0f, 1.0f, 0.0001f, gainSkew),
                                                                    definition.defaultValue, floatTexts (gainToDecibelText, textToGain));
            case Kind::linkOffset:
                // The offset is the only float kind here that hosts may not automate, and it keeps
                // the framework's default texts.
                return std::make_unique<juce::AudioParameterFloat> (id, definition.name, juce::NormalisableRange<float> (-1.0f, 1.0f, 0.001f),
                                                                    definition.defaultValue, juce::AudioParameterFloatAttributes().withAutomatable (false));
            case Kind::onOff:
                // Enable uses the class that keeps a host's in-between value instead of snapping
                // it to a step.
                return std::make_unique<AudioParameterHostValueBool> (id, definition.name, defaultOn, onOffTexts());
            case Kind::privateOnOff:
                return std::make_unique<AudioParameterNonAutomatableBool> (id, definition.name, defaultOn, onOffTexts());
            case Kind::mode:
                return std::make_unique<AudioParameterNonAutomatableChoice> (id, definition.name, makeModeChoices(), defaultIndex);
            case Kind::oversampling:
                return std::make_unique<AudioParameterNonAutomatableChoice> (id, definition.name, juce::StringArray { "Off", "2x", "4x" }, defaultIndex);
        }
        // Reached only for a value outside the listed kinds.
        jassertfalse;
        return nullptr;
    }

    // N is deduced from the array, so both tables share one builder.
    template <size_t N>
    juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (const ParameterDefinition (&definitions)[N])
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        for (const auto& definition : definitions)
            layout.add (makeParameter (definition));
        return layout;
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    return makeLayout (hostParameters);
}

juce::AudioProcessorValueTreeState::ParameterLayout createInternalParameterLayout()
{
    return makeLayout (internalParameters);
}

juce::StringArray makeModeChoices()
{
    juce::StringArray names;
    // Characters form the outer loop and band counts the inner one, so name i matches mode index
    // character x 3 + band index; for example, index 4 is "2-Band Push".
    for (const auto* character : { "Nice", "Push", "Stress" })
        for (int bands = 1; bands <= 3; ++bands)
            names.add (juce::String (bands) + "-Band " + character);
    return names;
}
} // namespace quorvane
