#include "engine/runtime/EngineFixtures.h"

#include "catalogue/ModSourceFactory.h"
#include "catalogue/sources/DataModelScriptModSource.h"
#include "catalogue/sources/DataModelSpringModSource.h"
#include "catalogue/sources/DataModelTransientFollowerModSource.h"

#include "support/AllocationCounter.h"
#include "units/sources/SynthScriptModSource.h"

#include <gtest/gtest.h>

#include <atomic>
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

// An editor changes the expression of the playing Formula: each running unit takes over the new
// program at a block boundary (offline at the next block, in real time once the build the edit
// asks for has compiled it), without allocating on the audio thread; the programs let go of are
// freed later, on the message thread.
TEST (TransientSpringFormulaSourcesEngine, AnEditedExpressionReachesEveryRunningUnit)
{
    // A text that does not compile keeps the last result, which offline is the reset's 0: an
    // offline take-over resets the units.
    struct Edit
    {
        const char* text;
        float gain, offlineGain;
        const char* error;
    };

    const Edit edits[] { { "Mod.in1 * 0.25", 0.2f, 0.2f, "" },
                         { "Mod.in1 *", 0.2f, 0.0f, "Line 1, column 10: Unexpected end of expression" },
                         { "Mod.in1 * 0.75", 0.6f, 0.6f, "" } };

    for (const auto& [offline, voices] : { std::pair { true, 1 }, std::pair { false, 1 }, std::pair { true, 4 }, std::pair { false, 4 } })
    {
        SCOPED_TRACE (juce::String (offline ? "offline, " : "real time, ") + juce::String (voices) + " voices");
        FollowerDocument stored;
        stored.voices = voices;
        Engine engine;
        ASSERT_TRUE (startPlaying (engine, stored, 480, offline));

        auto& formula = sourceOfType<DataModelScriptModSource> (*engine.holder->dataModel);
        ASSERT_EQ (formula.getNumRuntimeInstances(), voices);

        const auto unit = [&formula] (int i) -> SynthScriptModSource& { return dynamic_cast<SynthScriptModSource&> (*formula.getRuntimeInstance (i)); };
        juce::AudioBuffer<float> buffer (2, 480);
        const auto play = [&]
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 480);

            const quorvane::test::AllocationCounter counter;
            engine.process (buffer);
            return counter.allocations();
        };

        for (int block = 0; block < 20; ++block)
            play();
        if (voices == 1)
        {
            EXPECT_NEAR (buffer.getSample (0, 479), 0.4f, 1.0e-6f);
        }

        for (const auto& edit : edits)
        {
            const FormulaProgram::Ptr before (&unit (0).getProgram());
            formula.getCode().setValue (edit.text);

            // Blocks go on without the message thread (which alone frees retired programs), until
            // the new program runs and the fades around the rebuild the edit asked for are over.
            const auto arrived = [&] { return unit (voices - 1).getProgram().text == edit.text; };
            const auto settled = [&] { return engine.holder->runtime->getProcessor().getFader().getState() == OutputFader::playing && ! engine.isSilenced(); };
            std::int64_t allocations = 0;
            int blocks = 0;
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) quorvane::test::hangGuardMs;
            while (! (arrived() && settled()) && juce::Time::getMillisecondCounter() < end)
            {
                blocks += arrived() ? 0 : 1;
                allocations += play();
                if (! offline)
                    juce::Thread::sleep (1);
            }
            // The next evaluation (50 Hz: within two blocks) gives the new expression's result.
            allocations += play();
            allocations += play();

            if (offline)
            {
                EXPECT_EQ (blocks, 1) << edit.text;
            }
            EXPECT_EQ (allocations, 0) << edit.text;

            for (int i = 0; i < voices; ++i)
                EXPECT_EQ (unit (i).getProgram().text, edit.text) << i;
            EXPECT_EQ (formula.getCode().committedValue, edit.text);

            // Without notes only the first voice plays (and evaluates).
            if (voices == 1)
            {
                EXPECT_NEAR (buffer.getSample (0, 479), offline ? edit.offlineGain : edit.gain, 1.0e-6f) << edit.text;
                EXPECT_EQ (formula.getErrorText(), edit.error);
            }

            EXPECT_GT (before->getReferenceCount(), 1) << "held by the retire list";
            EXPECT_TRUE (quorvane::test::pumpMessagesUntil ([&] { return before->getReferenceCount() == 1; }));
        }
    }
}

// While an audio thread plays, the message thread adds, edits and removes Formula sources faster
// than builds finish: builds make units for the new sources and compile the texts meanwhile,
// reading them under the document's read lock. In the end every unit runs its source's last text.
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

    const auto codeOf = [] (const DataModelModSourceBase::Ptr& source) -> DataModelString&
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
        ASSERT_EQ (formula->getNumRuntimeInstances(), 4) << text;
        for (int voice = 0; voice < 4; ++voice)
            EXPECT_EQ (dynamic_cast<SynthScriptModSource&> (*formula->getRuntimeInstance (voice)).getProgram().text, text);
    }

    EXPECT_EQ (document.getModSources().getNumElements(), (int) formulas.size() + 2) << "the Spring and the Transient";
}
} // namespace tarvex::test
