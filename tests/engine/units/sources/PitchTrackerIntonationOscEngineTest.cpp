#include "engine/runtime/EngineFixtures.h"

#include "catalogue/sources/DataModelIntonationToolModSource.h"
#include "catalogue/sources/DataModelOSCSenderModSource.h"
#include "catalogue/sources/DataModelPitchTrackerModSource.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
juce::String hexUuid() { return juce::Uuid().toString(); }

juce::String modSource (int typeId, const juce::String& name, const juce::String& children = {})
{
    return node (elementTag(), "modsource", juce::String (typeId),
                 node ("name", "string", name) + node ("uuid", "uuid", hexUuid()) + children);
}

// The main input through a Tap Send to mix bus 2 on to the main output; a Pitch Tracker listening
// to "Tap 2", an Intonation on the main input, and an OSC Send at its defaults.
juce::String analysisDocument()
{
    const auto devices = container ("devices", "device",
                                    SmallDocument::device (1000, "Stereo In", hexUuid(), 0)
                                        + SmallDocument::device (1110, "Tap Send", hexUuid(), 1, node ("tapidx", "int", "1"))
                                        + SmallDocument::device (1100, "Stereo Out", hexUuid(), 2));

    const auto sources = modSource (500, "Tracker", node ("inputsrc", "int", "3"))
                       + modSource (10000, "Intonation") + modSource (11000, "OSC");

    const auto control = node ("control", "synthctrl", "0", node ("ctrlmidion", "bool", "1"));
    const auto document = node ("tarvex", "tarvexpreset", "1",
                                node ("enable", "bool", "1") + node ("latcomp", "int", "2") + node ("limiter", "int", "0") + control
                                    + container ("modsources", "modsource", sources) + devices);

    return "<Tarvex VERSION=\"58\">" + document + "</Tarvex>";
}

template <typename Source>
Source& onlySource (TarvexDataModel& document)
{
    auto& sources = document.getModSources();
    for (int i = 0; i < sources.getNumElements(); ++i)
        if (auto* source = dynamic_cast<Source*> (sources.getElement (i)))
            return *source;

    throw std::runtime_error ("source missing");
}
} // namespace

TEST (PitchTrackerIntonationOscEngine, TrackerFollowsATapBusAndEveryTypeRuns)
{
    Engine engine;
    ASSERT_TRUE (engine.load (binaryDocument (analysisDocument())));
    engine.prepare (48000.0, 480);
    ASSERT_TRUE (engine.renderUntilFadedIn (480));

    auto& document = *engine.holder->dataModel;
    auto& tracker = onlySource<DataModelPitchTrackerModSource> (document);
    auto& intonation = onlySource<DataModelIntonationToolModSource> (document);
    auto& osc = onlySource<DataModelOSCSenderModSource> (document);
    EXPECT_EQ (tracker.getInputConnection (0), 10);
    EXPECT_EQ (intonation.pointsPerSecond.get(), 187);
    intonation.recordRequest = true;

    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    long n = 0;

    for (int block = 0; block < 100; ++block)
    {
        for (int i = 0; i < 480; ++i, ++n)
        {
            const auto x = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) n / 48000.0);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        tarvexlib::TarvexCore::process (engine.holder, buffer, midi);
    }

    EXPECT_NEAR (tracker.outputValue, 0.875f, 0.005f);
    EXPECT_GT (tracker.pitchHistory.writeIndex.get(), 100);
    EXPECT_GT (intonation.referenceCurve.count.load(), 100);
    EXPECT_EQ (intonation.outputValue, 0.0f);
    EXPECT_NE (osc.getConnectionStatus(), "");
}
} // namespace tarvex::test
