#include "engine/runtime/EngineFixtures.h"

#include "catalogue/ModSourceFactory.h"
#include "catalogue/sources/DataModelScriptModSource.h"
#include "catalogue/sources/DataModelSpringModSource.h"
#include "catalogue/sources/DataModelTransientFollowerModSource.h"

#include "support/AllocationCounter.h"
#include "units/sources/SynthScriptModSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace tarvex::test
{
namespace
{
juce::String hexUuid() { return juce::Uuid().toString(); }

juce::String modSource (int typeId, const juce::String& name, const juce::String& uuid, const juce::String& children)
{
    return node (elementTag(), "modsource", juce::String (typeId), node ("name", "string", name) + node ("uuid", "uuid", uuid) + children);
}

juce::String genericTarget (const juce::String& tag, float value)
{
    return node (tag, "modtarget", "400", node ("uuid", "uuid", hexUuid()) + node ("generic", "float", juce::String (value)));
}

// The main input through an unsmoothed "Gain Lin" at 0 to the main output, its gain driven by a
// Formula of "inputa" 0.8 (halved, stepped, unipolar); beside it a Spring following 0.8 and a
// Transient with a 0.1 s attack listening to the main input. With more than one voice, the voices
// are polyphonic (and the Formula has a runtime unit in each).
struct FollowerDocument
{
    const juce::String gainTarget = hexUuid(), formula = hexUuid();
    int voices = 1;

    juce::String toXml() const
    {
        const auto gain = node ("gain", "modtarget", "100", node ("uuid", "uuid", gainTarget) + node ("gain", "float", "0"))
                        + node ("smoothoff", "bool", "1");

        const auto devices = container ("devices", "device",
                                        SmallDocument::device (1000, "Stereo In", hexUuid(), 0)
                                            + SmallDocument::device (1500, "Gain", hexUuid(), 1, gain)
                                            + SmallDocument::device (1100, "Stereo Out", hexUuid(), 2));

        const auto sources = modSource (600, "Formula", formula,
                                        genericTarget ("inputa", 0.8f) + node ("bipol", "bool", "0") + node ("interm", "int", "0")
                                            + node ("scode", "string", "Mod.in1 * 0.5"))
                           + modSource (440, "Spring", hexUuid(), genericTarget ("input", 0.8f))
                           + modSource (310, "Transient", hexUuid(), node ("atktime", "float", "0.1"));

        const auto assignments = container ("modassignments", "modassignment",
                                            node (elementTag(), "modassignment", "1",
                                                  node ("sourceuuid", "uuid", formula) + node ("targetuuid", "uuid", gainTarget)
                                                      + node ("amount", "float", "1")));

        const auto voicing = voices > 1 ? node ("voicingmode", "int", "1") + node ("polyphony", "int", juce::String (voices)) : juce::String();
        const auto control = node ("control", "synthctrl", "0", node ("ctrlmidion", "bool", "1") + voicing);
        const auto document = node ("tarvex", "tarvexpreset", "1",
                                    node ("enable", "bool", "1") + node ("latcomp", "int", "2") + node ("limiter", "int", "0") + control
                                        + container ("modsources", "modsource", sources) + devices + assignments);

        return "<Tarvex VERSION=\"58\">" + document + "</Tarvex>";
    }
};

template <typename Source>
Source& sourceOfType (TarvexDataModel& document)
{
    auto& sources = document.getModSources();

    for (int i = 0; i < sources.getNumElements(); ++i)
        if (auto* source = dynamic_cast<Source*> (sources.getElement (i)))
            return *source;

    throw std::runtime_error ("no such source");
}

// Loads the document into the engine, prepares it at 48 kHz and plays until it has faded in.
bool startPlaying (Engine& engine, const FollowerDocument& stored, int blockSize, bool offline = false)
{
    if (! engine.load (binaryDocument (stored.toXml())))
        return false;

    engine.prepare (48000.0, blockSize, 2, offline);
    return engine.renderUntilFadedIn (blockSize);
}
} // namespace

TEST (TransientSpringFormulaSourcesEngine, PlayThroughAnEngineDocument)
{
    const FollowerDocument stored;
    Engine engine;
    ASSERT_TRUE (startPlaying (engine, stored, 480));

    auto& document = *engine.holder->dataModel;
    auto& formula = sourceOfType<DataModelScriptModSource> (document);
    auto& spring = sourceOfType<DataModelSpringModSource> (document);
    auto& transient = sourceOfType<DataModelTransientFollowerModSource> (document);

    for (int block = 0; block < 200; ++block)
        engine.block (480, 0.01f);

    // The Formula's 0.4 is the gain; the Spring has settled on its input; the steady input has
    // left the Transient at rest.
    const auto out = engine.block (480, 1.0f);
    EXPECT_NEAR (out.getSample (0, 479), 0.4f, 1.0e-6f);
    EXPECT_FALSE (formula.hasError());
    EXPECT_NEAR (spring.outputValue, 0.8f, 1.0e-4f);

    // The jump from -40 dB to 0 dB, 10 ms ago, lifts the Transient; holding the level lets it fall.
    EXPECT_GT (transient.outputValue, 0.5f);
    EXPECT_GT (transient.history.writeIndex, 0);

    for (int block = 0; block < 200; ++block)
        engine.block (480, 1.0f);
    EXPECT_LT (transient.outputValue, 0.01f);
}

// Edits of a playing Formula's expression, and the result each leaves: a text that does not compile
// or gives no finite number keeps the last good result.
struct ExpressionEdit
{
    const char* text;
    float result;
    const char* error;
};

const ExpressionEdit expressionEdits[] { { "Mod.in1 * 0.25", 0.2f, "" },
                                         { "Mod.in1 *", 0.2f, "Line 1, column 10: Unexpected end of expression" },
                                         { "Mod.in1 * 0.75", 0.6f, "" },
                                         { "Mod.in1 / 0", 0.6f, DataModelScriptModSource::notNumericText },
                                         { "Mod.in1 * 0.5", 0.4f, "" } };

bool isBuilding (Engine& engine)
{
    auto& builder = engine.builder();
    return builder.buildRequested || builder.buildRunning || builder.buildReady;
}

// An editor changes the expression of the playing Formula: the value pass of the next block
// commits the text with its program, compiled by the editing thread, and the next evaluation of
// every voice's unit runs it, offline and in real time alike. No edit asks for a build or
// allocates on the audio thread; the programs let go of are freed later, on the message thread.
TEST (TransientSpringFormulaSourcesEngine, AnEditedExpressionReachesEveryPlayingVoice)
{
    constexpr int blockSize = 480;

    for (const auto& [offline, voices] : { std::pair { true, 1 }, std::pair { false, 1 }, std::pair { true, 4 }, std::pair { false, 4 } })
    {
        SCOPED_TRACE (juce::String (offline ? "offline, " : "real time, ") + juce::String (voices) + " voices");
        FollowerDocument stored;
        stored.voices = voices;
        Engine engine;
        ASSERT_TRUE (startPlaying (engine, stored, blockSize, offline));

        auto& formula = sourceOfType<DataModelScriptModSource> (*engine.holder->dataModel);
        ASSERT_EQ (formula.getNumRuntimeInstances(), voices);
        const auto result = [&formula] (int voice) { return dynamic_cast<SynthScriptModSource&> (*formula.getRuntimeInstance (voice)).getCurrentResult(); };

        // A note for every voice, so that each plays (and evaluates).
        juce::MidiBuffer notes;
        for (int voice = 0; voice < voices; ++voice)
            notes.addEvent (juce::MidiMessage::noteOn (1, 60 + voice, (juce::uint8) 100), 0);

        juce::AudioBuffer<float> buffer (2, blockSize);
        const auto play = [&]
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, blockSize);

            juce::MidiBuffer midi;
            midi.swapWith (notes);
            const quorvane::test::AllocationCounter counter;
            tarvexlib::TarvexCore::process (engine.holder, buffer, midi);
            return counter.allocations();
        };

        for (int block = 0; block < 20; ++block)
            play();
        for (int voice = 0; voice < voices; ++voice)
            EXPECT_NEAR (result (voice), 0.4f, 1.0e-6f) << voice;

        const int takeOvers = engine.holder->runtime->getNumTakeOvers();

        for (const auto& edit : expressionEdits)
        {
            const FormulaProgram::Ptr before (&formula.getCode().getCommittedProgram());
            formula.getCode().setValue (edit.text);
            EXPECT_FALSE (isBuilding (engine)) << edit.text;

            // Blocks go on without the message thread, which alone frees the programs let go of.
            // The first commits the text; the next evaluation (50 Hz: within two more) runs it.
            auto allocations = play();
            EXPECT_EQ (formula.getCode().committedValue, edit.text);
            EXPECT_EQ (formula.getCode().getCommittedProgram().text, edit.text);
            allocations += play();
            allocations += play();
            EXPECT_EQ (allocations, 0) << edit.text;

            for (int voice = 0; voice < voices; ++voice)
                EXPECT_NEAR (result (voice), edit.result, 1.0e-6f) << edit.text << ", voice " << voice;
            EXPECT_EQ (formula.getErrorText(), edit.error);

            // Without notes only the first voice would play; the output is its gain.
            if (voices == 1)
            {
                EXPECT_NEAR (buffer.getSample (0, blockSize - 1), edit.result, 1.0e-6f) << edit.text;
            }

            EXPECT_GT (before->getReferenceCount(), 1) << "held by the retire list";
            EXPECT_TRUE (quorvane::test::pumpMessagesUntil ([&] { return before->getReferenceCount() == 1; }));
        }

        EXPECT_EQ (engine.holder->runtime->getNumTakeOvers(), takeOvers);
    }
}

// A host's audio thread plays the Formula-driven gain in real time while the message thread edits
// the expression, at 512- and 64-sample blocks: the output goes from the old level straight to the
// new one, never below the lower of the two, a text that gives no number leaves it where it was,
// and no edit asks for a build (whose take-over would fade the whole output out and in).
TEST (FormulaThreads, AnEditMovesTheOutputWithoutAGapOrABuild)
{
    for (const int blockSize : { 512, 64 })
    {
        SCOPED_TRACE (juce::String (blockSize) + "-sample blocks");
        const FollowerDocument stored;
        Engine engine;
        ASSERT_TRUE (startPlaying (engine, stored, blockSize));

        auto& formula = sourceOfType<DataModelScriptModSource> (*engine.holder->dataModel);
        const int takeOvers = engine.holder->runtime->getNumTakeOvers();

        // The audio thread keeps the latest sample and the lowest since the message thread last
        // asked it to start again.
        std::atomic<bool> stop { false }, restartLowest { false };
        std::atomic<float> latest { 0.0f }, lowest { 0.0f };
        std::atomic<int> blocks { 0 };

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);

            while (! stop)
            {
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, blockSize);

                engine.process (buffer);
                const float low = juce::FloatVectorOperations::findMinimum (buffer.getReadPointer (0), blockSize);
                lowest = restartLowest.exchange (false) ? low : std::min (lowest.load(), low);
                latest = buffer.getSample (0, blockSize - 1);
                ++blocks;
            }
        });

        float level = 0.4f;

        for (const auto& edit : expressionEdits)
        {
            restartLowest = true;
            quorvane::test::pumpMessagesUntil ([&] { return ! restartLowest; });

            formula.getCode().setValue (edit.text);
            EXPECT_FALSE (isBuilding (engine)) << edit.text;

            // Until the edit has been evaluated, and a few blocks more.
            const bool isError = edit.error[0] != 0;
            int arrival = -1;
            EXPECT_TRUE (quorvane::test::pumpMessagesUntil ([&]
            {
                if (arrival < 0 && std::abs (latest - edit.result) < 1.0e-6f && formula.hasError() == isError)
                    arrival = blocks;
                return arrival >= 0 && blocks > arrival + 4;
            }, 10000)) << edit.text;

            EXPECT_GE (lowest.load(), std::min (level, edit.result) - 1.0e-6f) << edit.text;
            EXPECT_FALSE (isBuilding (engine)) << edit.text;
            level = edit.result;
        }

        stop = true;
        audio.join();
        EXPECT_EQ (engine.holder->runtime->getNumTakeOvers(), takeOvers);
    }
}

// While an audio thread plays, the message thread adds, edits and removes Formula sources faster
// than builds finish: builds make units for the new sources while the edits are compiled and
// committed. In the end every source has its units and commits its last text with its program.
TEST (FormulaThreads, EditsDuringBuildsReachEveryUnit)
{
    FollowerDocument stored;
    stored.voices = 4;
    Engine engine;
    ASSERT_TRUE (startPlaying (engine, stored, 256));

    auto& document = *engine.holder->dataModel;
    std::vector<DataModelModSourceBase::Ptr> formulas { &sourceOfType<DataModelScriptModSource> (document) };
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);

        while (! stop)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 256);

            engine.process (buffer);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    const auto codeOf = [] (const DataModelModSourceBase::Ptr& source) -> DataModelFormulaCode&
    {
        return dynamic_cast<DataModelScriptModSource&> (*source).getCode();
    };

    // Each round adds two sources (four units each) and edits them without a pause, so that the
    // builds this asks for mostly restart and the one that makes their units runs while the edits
    // go on; the older sources are edited after each burst, and those beyond six removed.
    for (int round = 0; round < 100; ++round)
    {
        for (int added = 0; added < 2; ++added)
        {
            formulas.push_back (createModSource (600, emptyTree()));
            document.getModSources().addElement (formulas.back().get());
        }

        for (int edit = 0; edit < 100; ++edit)
            for (size_t k = formulas.size() - 2; k < formulas.size(); ++k)
                codeOf (formulas[k]).setValue ("Mod.in1 * " + juce::String (edit) + " / 1000");

        for (auto& formula : formulas)
            codeOf (formula).setValue ("Mod.in1 * " + juce::String (round) + " / 100");

        while (formulas.size() > 6)
        {
            document.getModSources().getTree().removeChild (formulas.front()->getTree(), nullptr);
            formulas.erase (formulas.begin());
        }

        quorvane::test::pumpMessages (1);
    }

    // The last build is taken over, and the audio thread runs blocks after it.
    auto& builder = engine.builder();
    const auto idle = [&] { return ! (builder.buildRequested || builder.buildRunning || builder.buildReady); };
    int blocksWhenIdle = -1;
    EXPECT_TRUE (quorvane::test::pumpMessagesUntil ([&]
    {
        if (! idle())
            blocksWhenIdle = -1;
        else if (blocksWhenIdle < 0)
            blocksWhenIdle = blocks;
        return blocksWhenIdle >= 0 && blocks > blocksWhenIdle + 10;
    }, 10000));

    stop = true;
    audio.join();

    for (const auto& formula : formulas)
    {
        const auto text = codeOf (formula).getValueVar().toString();
        EXPECT_EQ (formula->getNumRuntimeInstances(), 4) << text;
        EXPECT_EQ (codeOf (formula).committedValue, text);
        EXPECT_EQ (codeOf (formula).getCommittedProgram().text, text);
    }

    EXPECT_EQ (document.getModSources().getNumElements(), (int) formulas.size() + 2) << "the Spring and the Transient";
}
} // namespace tarvex::test
