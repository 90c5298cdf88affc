#include "engine/runtime/EngineFixtures.h"

#include "catalogue/sources/DataModelChangeAnalyzerModSource.h"
#include "catalogue/sources/DataModelCurveModSource.h"
#include "catalogue/sources/DataModelDelayModSource.h"
#include "catalogue/sources/DataModelFilterModSource.h"
#include "catalogue/sources/DataModelLfoModSource.h"
#include "catalogue/sources/DataModelMappingModSource.h"
#include "units/sources/SynthChangeAnalyzerModSource.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
juce::String hexUuid() { return juce::Uuid().toString(); }

// A stored modulation source of a type with its name, UUID and parameter elements.
juce::String modSource (int typeId, const juce::String& name, const juce::String& uuid, const juce::String& children)
{
    return node (elementTag(), "modsource", juce::String (typeId),
                 node ("name", "string", name) + node ("uuid", "uuid", uuid) + children);
}

// A stored generic target ("input", "gain", ...) with its UUID and value.
juce::String genericTarget (const juce::String& tag, const juce::String& uuid, float value)
{
    return node (tag, "modtarget", "400", node ("uuid", "uuid", uuid) + node ("generic", "float", juce::String (value)));
}

juce::String assignment (const juce::String& sourceUuid, const juce::String& targetUuid, float amount)
{
    return node (elementTag(), "modassignment", "1",
                 node ("sourceuuid", "uuid", sourceUuid) + node ("targetuuid", "uuid", targetUuid)
                     + node ("amount", "float", juce::String (amount)));
}

// The main input through an unsmoothed "Gain Lin" at 0 to the main output, its gain driven by a
// unipolar saw LFO at 1 Hz; beside it the modifier sources, fed by Mapping sources that pass
// their own input values on: two at 1.0 into a Change "input" at 0.5 with 0.3 each, one at 0.8
// into a Smooth and a Delay of 0.1 s, and a Curve of 0.1 s.
struct ModifierDocument
{
    const juce::String gainTarget = hexUuid(), lfo = hexUuid(), high1 = hexUuid(), high2 = hexUuid(), level = hexUuid();
    const juce::String changeInput = hexUuid(), smoothInput = hexUuid(), delayInput = hexUuid();

    juce::String toXml() const
    {
        const auto gain = node ("gain", "modtarget", "100", node ("uuid", "uuid", gainTarget) + node ("gain", "float", "0"))
                        + node ("smoothoff", "bool", "1");

        const auto devices = container ("devices", "device",
                                        SmallDocument::device (1000, "Stereo In", hexUuid(), 0)
                                            + SmallDocument::device (1500, "Gain", hexUuid(), 1, gain)
                                            + SmallDocument::device (1100, "Stereo Out", hexUuid(), 2));

        const auto duration = [] (const char* tag, float seconds)
        { return node (tag, "timesource", "0", node ("tval", "float", juce::String (seconds))); };

        const auto sources = modSource (200, "LFO", lfo, node ("lfotype", "int", "2") + node ("lfobipol", "bool", "0"))
                           + modSource (410, "High 1", high1, genericTarget ("input", hexUuid(), 1.0f))
                           + modSource (410, "High 2", high2, genericTarget ("input", hexUuid(), 1.0f))
                           + modSource (410, "Level", level, genericTarget ("input", hexUuid(), 0.8f))
                           + modSource (400, "Change", hexUuid(), genericTarget ("input", changeInput, 0.5f))
                           + modSource (430, "Smooth", hexUuid(), genericTarget ("input", smoothInput, 0.0f))
                           + modSource (700, "Delay", hexUuid(), genericTarget ("input", delayInput, 0.0f) + duration ("dlytme", 0.1f))
                           + modSource (150, "Curve", hexUuid(), duration ("durts", 0.1f));

        const auto assignments = container ("modassignments", "modassignment",
                                            assignment (lfo, gainTarget, 1.0f) + assignment (high1, changeInput, 0.3f)
                                                + assignment (high2, changeInput, 0.3f) + assignment (level, smoothInput, 1.0f)
                                                + assignment (level, delayInput, 1.0f));

        const auto control = node ("control", "synthctrl", "0", node ("ctrlmidion", "bool", "1"));
        const auto document = node ("tarvex", "tarvexpreset", "1",
                                    node ("enable", "bool", "1") + node ("latcomp", "int", "2") + node ("limiter", "int", "0") + control
                                        + container ("modsources", "modsource", sources) + devices + assignments);

        return "<Tarvex VERSION=\"58\">" + document + "</Tarvex>";
    }
};

template <typename Source>
Source& sourceNamed (TarvexDataModel& document, const juce::String& name)
{
    auto& sources = document.getModSources();

    for (int i = 0; i < sources.getNumElements(); ++i)
        if (auto* source = dynamic_cast<Source*> (sources.getElement (i)))
            if (source->getNameValue().getValueVar().toString() == name)
                return *source;

    throw std::runtime_error ("no source " + name.toStdString());
}
} // namespace

TEST (CurveLfoAndModifierSourcesEngine, PlayThroughAnEngineDocument)
{
    const ModifierDocument stored;
    Engine engine;
    ASSERT_TRUE (engine.load (binaryDocument (stored.toXml())));
    engine.prepare (48000.0, 480);
    ASSERT_TRUE (engine.renderUntilFadedIn (480));

    auto& document = *engine.holder->dataModel;
    auto& change = sourceNamed<DataModelChangeAnalyzerModSource> (document, "Change");
    auto& curve = sourceNamed<DataModelCurveModSource> (document, "Curve");

    // The LFO's saw rises by 1 / 48000 a sample through the gain, and spans 0..1 over a second.
    float low = 1.0f, high = 0.0f;

    for (int block = 0; block < 100; ++block)
    {
        const auto out = engine.block (480);
        const auto* left = out.getReadPointer (0);

        for (int i = 0; i < 480; ++i)
        {
            ASSERT_TRUE (left[i] >= 0.0f && left[i] <= 1.0f) << left[i];
            low = std::min (low, left[i]);
            high = std::max (high, left[i]);

            if (i > 0 && left[i] > left[i - 1])
            {
                ASSERT_NEAR (left[i] - left[i - 1], 1.0f / 48000.0f, 1.0e-6f);
            }
        }
    }

    EXPECT_LT (low, 0.001f);
    EXPECT_GT (high, 0.999f);

    // Two assignments of 0.3 from sources at 1 lift the Change input from 0.5 to its top.
    const auto* changeUnit = dynamic_cast<SynthChangeAnalyzerModSource*> (change.getRuntimeInstance (0));
    ASSERT_NE (changeUnit, nullptr);
    EXPECT_EQ (changeUnit->input.value, 1.0f);
    EXPECT_EQ (change.outputValue, 0.0f);

    EXPECT_NEAR (sourceNamed<DataModelFilterModSource> (document, "Smooth").outputValue, 0.8f, 1.0e-5f);
    EXPECT_NEAR (sourceNamed<DataModelDelayModSource> (document, "Delay").outputValue, 0.8f, 1.0e-6f);
    EXPECT_NEAR (sourceNamed<DataModelMappingModSource> (document, "Level").outputValue, 0.8f, 1.0e-6f);

    // The Curve rests at its end until a note starts it.
    EXPECT_EQ (curve.outputValue, 0.0f);
    EXPECT_EQ (curve.getCurve().playPosition, 1.0f);

    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    tarvexlib::TarvexCore::process (engine.holder, buffer, midi);
    EXPECT_GT (curve.outputValue, 0.8f); // a tenth of its 0.1 s played
    EXPECT_NEAR (curve.getCurve().playPosition, 0.1f, 0.01f);
}
} // namespace tarvex::test
