#include "EngineRenderTool.h"
#include "IrVerbDocument.h"
#include "MediaStates.h"
#include "RenderStream.h"

#include "AudioFiles.h"
#include "TestSignals.h"
#include "catalogue/RegisteredTypes.h"
#include "engine/runtime/EngineFixtures.h"
#include "engine/units/OneDeviceDocument.h"
#include "runtime/media/ConvolutionDataCache.h"
#include "runtime/media/SampleDataCache.h"
#include "support/AllocationCounter.h"
#include "support/HungShare.h"
#include "support/MessagePump.h"
#include "support/OfflineWaitControl.h"
#include "support/SampleFileFixtures.h"
#include "support/TestFolder.h"
#include "support/UnansweringFile.h"
#include "support/WatchedFifo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

namespace quorvane::enginerender
{
namespace
{
    using tarvex::test::container;
    using tarvex::test::node;
    using tarvex::test::SmallDocument;

    constexpr const char* gainUuid = "0b4acaf905095d2b9a1759247aad43f4";
    constexpr const char* gainTargetUuid = "2f76f6bd5d075965b020733d6c8117fe";
    constexpr const char* macro1Uuid = "47a9622b5dba4cdb9879c5a1bbbee4cf";

    juce::String document (const juce::String& devices, const juce::String& sources = {}, const juce::String& assignments = {},
                           const juce::String& version = "58")
    {
        return "<Tarvex VERSION=\"" + version + "\">"
             + node ("tarvex", "tarvexpreset", "1",
                     node ("enable", "bool", "1") + container ("modsources", "modsource", sources) + container ("devices", "device", devices)
                         + container ("modassignments", "modassignment", assignments))
             + "</Tarvex>";
    }

    // A "Gain dB" device: 0..1 spans -100..0 dB, so 0.94 is -6 dB.
    juce::String gainDb (float value, int row = 1)
    {
        return SmallDocument::device (1501, "Gain", gainUuid, row,
                                      node ("gaintpe", "int", "0")
                                          + node ("gain", "modtarget", "200",
                                                  node ("name", "string", "Gain") + node ("uuid", "uuid", gainTargetUuid)
                                                      + node ("expgain", "float", juce::String (value))));
    }

    juce::String stereoIn() { return SmallDocument::device (1000, "Stereo In", "eda28bec7af15c53963c17091eca1427", 0); }
    juce::String stereoOut (int row) { return SmallDocument::device (1100, "Stereo Out", "902deaa3c3c456e3b2ca888bf39856cb", row); }

    juce::String gainDocument (float value) { return document (stereoIn() + gainDb (value) + stereoOut (2)); }

    struct ToolRun
    {
        int exitCode = -1;
        std::string out, err;
    };

    float rmsFrom (const juce::AudioBuffer<float>& audio, int channel, int from)
    {
        double sum = 0.0;
        for (int i = from; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (channel, i) * audio.getSample (channel, i);
        return (float) std::sqrt (sum / std::max (1, audio.getNumSamples() - from));
    }

    // The third column of a probe file.
    std::vector<float> probeValues (const juce::File& file)
    {
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());
        std::vector<float> values;
        for (int i = 1; i < lines.size(); ++i)
            if (lines[i].isNotEmpty())
                values.push_back (lines[i].fromLastOccurrenceOf (",", false, false).getFloatValue());
        return values;
    }
} // namespace

class EngineRenderTool : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::String write (const juce::String& name, const juce::String& text) const
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text));
        return file.getFullPathName();
    }

    juce::String path (const juce::String& name) const { return folder.getChildFile (name).getFullPathName(); }

    // Makes file (a short mono one by default) and a document whose Sample device plays it; the
    // document's path.
    juce::String writeSampleDocument (const juce::File& file, const tarvex::test::WavSpec& format = { .numChannels = 1, .numFrames = 4800 }) const
    {
        const auto bytes = tarvex::test::makeWav (format);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return write ("sample.xml", document (SmallDocument::device (10010, "Sample", "5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a", 0,
                                                                     node ("spath", "string", file.getFullPathName()))
                                             + stereoOut (1)));
    }

    static ToolRun run (const juce::StringArray& args, bool errIsTerminal = false)
    {
        std::ostringstream out, err;
        ToolRun result;
        result.exitCode = runEngineRender (args, out, err, errIsTerminal);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    juce::AudioBuffer<float> readOutput (const juce::String& name, double expectedRate) const
    {
        double rate = 0.0;
        auto audio = tools::readAudioFile (folder.getChildFile (name), rate);
        EXPECT_TRUE (audio.has_value());
        EXPECT_EQ (rate, expectedRate);
        return audio ? std::move (*audio) : juce::AudioBuffer<float>();
    }

    const juce::File folder = tarvex::test::uniqueTestFolder ("tarvex_render");
};

TEST_F (EngineRenderTool, GainDbAtMinus6HalvesASine)
{
    const auto atMinus6 = write ("minus6.xml", gainDocument (0.94f));
    const auto atZero = write ("zero.xml", gainDocument (1.0f));

    struct Case
    {
        const char* what;
        juce::StringArray args;
        double rate;
    };
    const Case cases[] = {
        { "stored at -6 dB", { "--document", atMinus6 }, 48000.0 },
        { "set by name", { "--document", atZero, "--set", "Gain/gain=0.94" }, 48000.0 },
        { "set by uuid, the value child's own key", { "--document", atZero, "--set", juce::String (gainUuid) + "/gain/expgain=0.94" }, 48000.0 },
        { "blocks of one sample at the lowest rate", { atMinus6, "--block", "1", "--rate", "44100" }, 44100.0 },
        { "odd blocks at 64 kHz", { atMinus6, "--block", "333", "--rate", "64000" }, 64000.0 },
        { "mono, real-time", { atMinus6, "--channels", "1", "--realtime", "--block", "256" }, 48000.0 },
    };
    const auto notBuilt = std::string ("warning:      the engine's graph was not built before the render ended (a real-time render does not "
                                       "wait for it): the output is silence");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto args = c.args;
        args.addArray (juce::StringArray { "--signal", "sine", "--seconds", "0.5", "--output", path ("out.wav") });
        const auto result = run (args);
        ASSERT_EQ (result.exitCode, success) << result.err;
        EXPECT_NE (result.out.find ("non-finite:   0 samples"), std::string::npos) << result.out;
        EXPECT_NE (result.out.find ("latency:      0 samples"), std::string::npos) << result.out;

        const auto output = readOutput ("out.wav", c.rate);
        const auto sineRms = juce::Decibels::decibelsToGain (-6.0f) / std::sqrt (2.0f);

        // In real time the graph plays from whenever its build ends, which a busy machine delays:
        // the level is that of what follows, and a render that ends first says so.
        auto from = output.getNumSamples() / 2;
        if (c.args.contains ("--realtime"))
        {
            const auto* samples = output.getReadPointer (0);
            const auto onset = std::find_if (samples, samples + output.getNumSamples(), [] (float x) { return x != 0.0f; }) - samples;
            EXPECT_EQ (result.out.find (notBuilt) != std::string::npos, onset == output.getNumSamples()) << result.out;
            from = std::max (from, (int) onset + 2400); // past the graph's fade in
            if (output.getNumSamples() - from < 4800)
                continue;
        }
        EXPECT_EQ (result.out.find (notBuilt), std::string::npos) << result.out;
        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            EXPECT_NEAR (rmsFrom (output, channel, from) / sineRms, 0.501f, 0.005f);
    }
}

TEST_F (EngineRenderTool, ListingShowsGridValuesAssignmentsLatencyAndTypesWithoutAClass)
{
    const auto assignment = node (tarvex::test::elementTag(), "modassignment", "1",
                                  node ("sourceuuid", "uuid", macro1Uuid) + node ("targetuuid", "uuid", gainTargetUuid)
                                      + node ("amount", "float", "0.5"));
    const auto unknownSource = node (tarvex::test::elementTag(), "modsource", "99", node ("name", "string", "Mystery"));
    const auto doc = write ("list.xml", document (stereoIn() + gainDb (0.5f) + SmallDocument::device (9999, "Strange", "5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c", 3)
                                                      + stereoOut (2),
                                                  unknownSource, assignment));

    const auto result = run ({ "--document", doc, "--list", "--set", "Gain/gaintpe=Boost 6dB" });
    ASSERT_EQ (result.exitCode, success) << result.err;

    for (const auto* expected : { "row 1 col 0  1501 Gain dB  \"Gain\"  0b4acaf905095d2b9a1759247aad43f4  on  in 1 <- grid 1, out 1 -> grid 1",
                                  "gaintpe = 1 (Boost 6dB)  [Attenuate, Boost 6dB, Boost 12dB, Boost 24dB]",
                                  "gain/expgain = 0.5  [0 .. 1]\n      target gain  \"Gain\"  2f76f6bd5d075965b020733d6c8117fe  type 200",
                                  "macromodsources  1000 Macro  \"Macro 1\"",
                                  "\"Macro 1\" -> \"Gain\"/gain  amount 0.5",
                                  "devices  9999 Unknown  \"Strange\"  row 3 col 0  has no runtime class",
                                  "modsources  99 Unknown  \"Mystery\"  has no runtime class",
                                  "oversampling = 0 (Off)  [Off, 2x, 4x]",
                                  "latency: 0 samples" })
        EXPECT_NE (result.out.find (expected), std::string::npos) << expected << "\n" << result.out;
}

TEST_F (EngineRenderTool, TypesListEveryRegisteredTypeWithItsFamilyAndClassesWithoutADocument)
{
    const auto result = run ({ "--types" });
    ASSERT_EQ (result.exitCode, success) << result.err;
    EXPECT_TRUE (result.err.empty()) << result.err;

    // Each printed line as its cells: columns are two or more spaces apart, names hold single ones.
    std::vector<juce::StringArray> rows;
    for (const auto& line : juce::StringArray::fromLines (juce::String (result.out).trimEnd()))
    {
        juce::StringArray cells;
        for (auto rest = line.trim(); rest.isNotEmpty();)
        {
            const auto gap = rest.indexOf ("  ");
            cells.add (gap < 0 ? rest : rest.substring (0, gap));
            rest = gap < 0 ? juce::String() : rest.substring (gap).trimStart();
        }
        rows.push_back (cells);
    }
    const auto rowsLike = [&rows] (const juce::StringArray& cells)
    { return std::count (rows.begin(), rows.end(), cells); };

    const auto devices = tarvex::getRegisteredDeviceTypes();
    const auto sources = tarvex::getRegisteredModSourceTypes();
    const auto expectRowFor = [&] (const auto& type)
    {
        const juce::StringArray cells { juce::String (type.info.typeId), type.info.name, type.code.family, type.code.documentClass,
                                        type.code.runtimeClass };
        EXPECT_EQ (rowsLike (cells), 1) << cells.joinIntoString (" | ");
    };
    for (const auto& type : devices)
        expectRowFor (type);
    for (const auto& type : sources)
        expectRowFor (type);
    EXPECT_EQ (rowsLike ({ "id", "name", "family", "document class", "runtime class" }), 2);
    EXPECT_EQ (rows.size(), devices.size() + sources.size() + 5) << result.out; // a note, two titles, two headings

    // The names a document shows lead to classes no one could guess from them.
    for (const auto& cells : { juce::StringArray { "9520", "Timbre", "modfx", "DataModelCepstralWarpDevice", "SynthCepstralWarpDevice" },
                               juce::StringArray { "9500", "Vocoder", "modfx", "DataModelSpectralBlendDevice", "SynthSpectralBlendDevice" },
                               juce::StringArray { "6020", "Voice Shift", "pitch", "DataModelVocalPitchDevice", "SynthVocalPitchDevice" },
                               juce::StringArray { "600", "Formula", "sources", "DataModelScriptModSource", "SynthScriptModSource" } })
        EXPECT_EQ (rowsLike (cells), 1) << cells.joinIntoString (" | ") << "\n" << result.out;

    const auto help = run ({ "--help" });
    EXPECT_NE (help.out.find ("tarvex_render --types"), std::string::npos) << help.out;
}

TEST_F (EngineRenderTool, RefusedDocumentsSayWhyAndWriteNothing)
{
    juce::MemoryOutputStream garbage;
    garbage.write ("VC2!", 4);
    garbage.writeInt (5);
    garbage.write ("hello", 6);
    const auto binaryFile = folder.getChildFile ("garbage.bin");
    ASSERT_TRUE (binaryFile.replaceWithData (garbage.getData(), garbage.getDataSize()));

    const std::pair<juce::String, const char*> cases[] = {
        { write ("broken.xml", "<Tarvex VERSION=\"58\"><tarvex type=\"tarvexpreset\""), "its XML does not parse" },
        { write ("comment.xml", "<Tarvex VERSION=\"58\"><!-- note --></Tarvex>"), "no comments, CDATA sections or DTDs" },
        { write ("future.xml", document (stereoIn() + stereoOut (1), {}, {}, "99")), "format version 99 is outside 7 to 58" },
        { write ("ancient.xml", document (stereoIn() + stereoOut (1), {}, {}, "6")), "format version 6 is outside 7 to 58" },
        { write ("other.xml", "<Preset VERSION=\"58\"/>"), "the outer element is \"Preset\", not \"Tarvex\"" },
        { write ("empty.xml", "<Tarvex VERSION=\"58\"/>"), "no document element \"tarvex\"" },
        { binaryFile.getFullPathName(), "its binary form holds no XML" },
    };

    for (const auto& [file, reason] : cases)
    {
        SCOPED_TRACE (file);
        const auto result = run ({ "--document", file, "--output", path ("out.wav"), "--probe", "Macro 1" });
        EXPECT_EQ (result.exitCode, unusableInput);
        EXPECT_NE (result.err.find (reason), std::string::npos) << result.err;
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.csv").size(), 0);
    }
}

TEST_F (EngineRenderTool, BadCommandLinesAndMissingFilesFailWithoutOutput)
{
    const auto doc = write ("gain.xml", gainDocument (1.0f));
    const auto missing = path ("missing.wav");
    const auto twoGains = write ("two.xml", document (stereoIn() + gainDb (1.0f)
                                                     + SmallDocument::device (1100, "Gain", "902deaa3c3c456e3b2ca888bf39856cb", 2)));

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* mentions;
    };
    const Case cases[] = {
        { {}, badCommandLine, "no document given" },
        { { "--types", "--volume", "11" }, badCommandLine, "unknown option --volume" },
        { { doc, "--volume", "11" }, badCommandLine, "unknown option --volume" },
        { { doc, "--seconds" }, badCommandLine, "--seconds needs a value" },
        { { doc, "--volume" }, badCommandLine, "unknown option --volume" },
        { { "-" }, badCommandLine, "--document \"-\": a file name: standard input and output are not read or written" },
        { { doc, "--sidechain", "-" }, badCommandLine, "--sidechain \"-\": a file name" },
        { { doc, "--input", "in.wav/" }, badCommandLine, "--input \"in.wav/\": a file name, not a folder" },
        { { doc, "--signal", "pink" }, badCommandLine, "noise, sine, impulse, silence or sweep" },
        { { doc, "--block", "0" }, badCommandLine, "--block" },
        { { doc, "--rate", "fast" }, badCommandLine, "--rate" },
        { { doc, "--block", "1e9" }, badCommandLine, "--block \"1e9\": a whole block size of 1 to 65536 samples" },
        { { doc, "--seconds", "2s" }, badCommandLine, "--seconds \"2s\": a duration of 0.001 to 3600 seconds" },
        { { doc, "--channels", "3" }, badCommandLine, "--channels \"3\": 1 or 2 channels" },
        { { doc, "--macro", "7=0.5" }, badCommandLine, "--macro" },
        { { doc, "--macro", "1=1.5" }, badCommandLine, "--macro" },
        { { doc, "--note", "0,60,100" }, badCommandLine, "--note" },
        { { doc, "--note", "0,128,100,1" }, badCommandLine, "--note" },
        { { doc, "--set", "Gain=1" }, badCommandLine, "unit/key=value" },
        { { doc, doc }, badCommandLine, "one document only" },
        { { path ("nothing.xml") }, unusableInput, "cannot read the document" },
        { { doc, "--input", missing }, unusableInput, "cannot read the audio file" },
        { { doc, "--sidechain", missing }, unusableInput, "cannot read the audio file" },
        { { doc, "--set", "Gane/gain=0.5" }, unusableInput, "no unit \"Gane\" (units: document, \"Stereo In\", \"Gain\"" },
        { { doc, "--set", "Gain/volume=0.5" }, unusableInput, "has no value \"volume\" (it has: row, col, width, height, on, gaintpe, smoothoff, pinv, gain/expgain)" },
        { { doc, "--set", "Gain/gain=1.5" }, unusableInput, "outside its range 0 .. 1" },
        { { doc, "--set", "Gain/gaintpe=Loud" }, unusableInput, "not one of Attenuate, Boost 6dB" },
        { { doc, "--set", "Gain/on=maybe" }, unusableInput, "on or off" },
        { { doc, "--probe", "Gain" }, unusableInput, "no such modulation source" },
        { { twoGains, "--set", "Gain/on=off" }, unusableInput, "2 units are named \"Gain\": name one by its uuid" },
        { { twoGains, "--probe", "Gain" }, unusableInput, "2 units are named \"Gain\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        juce::StringArray args { "--output", path ("out.wav") };
        args.addArray (c.args);
        const auto result = run (args);
        EXPECT_EQ (result.exitCode, c.exitCode);
        EXPECT_NE (result.err.find (c.mentions), std::string::npos) << result.err;
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    }
}

TEST_F (EngineRenderTool, ProbeOfAMacroSourceFollowsTheMacro)
{
    const auto doc = write ("gain.xml", gainDocument (1.0f));

    struct Case
    {
        juce::String source;
        float value;
        juce::StringArray extra;
        size_t rows; // one per engine-rate sample
    };
    const Case cases[] = {
        { "Macro 1", 0.25f, {}, 12000 },
        { macro1Uuid, 0.75f, { "--block", "100" }, 12000 },
        { "Macro 1", 0.5f, { "--set", "document/oversampling=4x" }, 48000 },
        { "Macro 1", 0.5f, { "--set", "document/oversampling=4x", "--align" }, 48000 }, // rows alongside the input, not its tail
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source + " " + c.extra.joinIntoString (" "));
        juce::StringArray args { doc, "--seconds", "0.25", "--macro", "1=" + juce::String (c.value), "--probe", c.source, "--output", path ("out.wav") };
        args.addArray (c.extra);
        const auto result = run (args);
        ASSERT_EQ (result.exitCode, success) << result.err;

        const auto values = probeValues (folder.getChildFile (juce::String ("out.probe-") + macro1Uuid + ".csv"));
        ASSERT_EQ (values.size(), c.rows);
        EXPECT_NEAR (values.back(), c.value, 1.0e-4f);
    }
}

TEST_F (EngineRenderTool, NotesDriveAnEnvelopeSource)
{
    // The document's own "Voice AR" envelope, attack and release 1 ms, against a note from 0.1 s
    // to 0.2 s; the document takes MIDI once it is switched on.
    const auto doc = write ("gain.xml", gainDocument (1.0f));
    const auto result = run ({ doc, "--seconds", "0.4", "--set", "document/control/ctrlmidion=on", "--note", "0.1,60,100,0.1",
                               "--probe", "Voice AR", "--output", path ("out.wav") });
    ASSERT_EQ (result.exitCode, success) << result.err;

    const auto csv = folder.findChildFiles (juce::File::findFiles, false, "out.probe-*.csv");
    ASSERT_EQ (csv.size(), 1);
    const auto values = probeValues (csv.getFirst());
    ASSERT_EQ (values.size(), (size_t) 19200);

    const auto at = [&values] (double seconds) { return values[(size_t) (seconds * 48000.0)]; };
    EXPECT_EQ (at (0.09), 0.0f);
    EXPECT_GT (at (0.15), 0.99f);
    EXPECT_LT (at (0.3), 0.01f);
}

TEST_F (EngineRenderTool, SideChainInputReachesASidechainInDevice)
{
    const auto doc = write ("sidechain.xml", document (SmallDocument::device (1010, "Sidechain In", "1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a", 0) + stereoOut (1)));

    const auto sine = folder.getChildFile ("sine.wav");
    ASSERT_TRUE (tools::writeWavFile (sine, tools::makeTestSignal (tools::TestSignal::sine, 1, 24000, 48000.0, { 440.0, -12.0 }), 48000.0));

    struct Case
    {
        const char* what;
        juce::StringArray args;
        float peakDecibels;
    };
    const Case cases[] = {
        { "a generated side-chain", { "--sidechain-signal", "sine" }, -6.0f },
        { "a mono side-chain file, shorter than the input", { "--sidechain", sine.getFullPathName() }, -12.0f },
        { "no side-chain", {}, -1000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto args = c.args;
        args.addArray (juce::StringArray { doc, "--signal", "noise", "--seconds", "1", "--output", path ("out.wav") });
        const auto result = run (args);
        ASSERT_EQ (result.exitCode, success) << result.err;

        const auto output = readOutput ("out.wav", 48000.0);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (juce::Decibels::gainToDecibels (output.getMagnitude (channel, 0, 24000), -1000.0f), c.peakDecibels, 0.1f);
    }
}
// A FIFO or a folder named as an impulse response or a sample fails as a missing file does: the
// render finishes at once, offline and in real time, says so, plays what a missing file gives (IR
// Verb its dry half at "drywet" 0.5, which is the input; Sample silence) and exits with 5, for the
// output lacks the file. A listing plays nothing and reads no file.
TEST_F (EngineRenderTool, MediaThatIsNoRegularFileFailsAsAMissingFileDoes)
{
    const tarvex::test::WatchedFifo fifo (folder.getChildFile ("pipe.wav"));
    ASSERT_TRUE (fifo.exists());
    ASSERT_TRUE (folder.getChildFile ("folder.wav").createDirectory());

    struct Device
    {
        const char* name;
        const char* uuid;
        std::function<juce::String (const juce::String&)> document;
        float rmsRatio;
    };
    const Device devices[] = {
        { "IR Verb", "1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e",
          [] (const juce::String& file) {
              return document (stereoIn() + SmallDocument::device (8000, "IR Verb", "1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e", 1, node ("sfile", "samplefile", file))
                               + stereoOut (2));
          },
          1.0f },
        { "Sample", "5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a",
          [] (const juce::String& file) {
              return document (SmallDocument::device (10010, "Sample", "5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a", 0, node ("spath", "string", file)) + stereoOut (1));
          },
          0.0f },
    };

    for (const auto& device : devices)
        for (const auto& file : { fifo.getPath(), path ("folder.wav") })
            for (const auto* mode : { "--list", "--offline", "--realtime" })
            {
                SCOPED_TRACE (juce::String (device.name) + " " + file + " " + mode);
                const auto doc = write ("media.xml", device.document (file));
                juce::StringArray args { doc, "--signal", "sine", "--seconds", "0.5", "--output", path ("out.wav") };
                if (juce::String (mode) != "--offline")
                    args.add (mode);
                const auto result = run (args);
                const bool listing = juce::String (mode) == "--list";
                ASSERT_EQ (result.exitCode, listing ? success : outputIncomplete) << result.err;

                const auto expected = "media:        \"" + juce::String (device.name) + "\" " + device.uuid + ": " + file + ": "
                                    + (listing ? "not read: not played\n" : "missing (or not a regular file)\n");
                EXPECT_NE (result.out.find (expected.toStdString()), std::string::npos) << result.out;
                EXPECT_EQ (result.out.find ("warning:      the output lacks a file the document plays (its media line says why)\n") != std::string::npos,
                           ! listing) << result.out;

                if (listing)
                    continue;
                const auto output = readOutput ("out.wav", 48000.0);
                const auto sineRms = juce::Decibels::decibelsToGain (-6.0f) / std::sqrt (2.0f);
                for (int channel = 0; channel < output.getNumChannels(); ++channel)
                    EXPECT_NEAR (rmsFrom (output, channel, output.getNumSamples() / 2) / sineRms, device.rmsRatio, 0.01f);
            }

    EXPECT_FALSE (fifo.wasOpenedForReading());
}

// The media lines say what became of a file: what one cut short, or claiming more than it
// holds, lacks; why one that exists did not open, or why one could not be reached; that one did
// not fit in memory.
TEST (MediaStates, EachStateSaysWhatBecameOfTheFile)
{
    using namespace tarvex::SampleFileManager;
    const struct
    {
        int state;
        FileDetails details;
        const char* text;
    } cases[] {
        { loaded, {}, "loaded" },
        { loaded, { 0, 48000, 24000 }, "loaded, but it ends 24000 samples before the 48000 its header states" },
        { fileMissing, {}, "missing (or not a regular file)" },
        { fileMissing, { EACCES, 0, 0 }, "exists but cannot be read: Permission denied" },
        { unreachable, { EACCES, 0, 0 }, "cannot be reached: Permission denied" },
        { unreachable, { ELOOP, 0, 0 }, "cannot be reached: Too many levels of symbolic links" },
        { empty, {}, "empty" },
        { empty, { 0, 480, 480 }, "empty: it holds none of the 480 samples its header states" },
        { empty, { 0, -2147483648LL, 0 }, "empty: its header's length is -2147483648 samples" },
        { outOfMemory, {}, "out of memory" },
        { readFailed, { EIO, 0, 0 }, "a read of it failed: Input/output error" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fileStateText (c.state, c.details), c.text);
}

// An IR Verb's line and whether the output lacks its file come from one look at its job: until the
// response is ready the output lacks it, and a line whose file the sample cache has loaded then
// says what it waits for rather than "loaded" alone. Here the jobs are in a convolution cache
// without a thread, so that nothing prepares the one left requested while its file is loaded in
// the module-wide cache.
TEST (MediaStates, AnIrVerbsLineAndWhetherTheOutputLacksItsFileAgree)
{
    using namespace tarvex::ConvolutionDataManager;
    using tarvex::SampleFileManager::SampleDataCache;
    const tarvex::test::TemporaryFolder folder;
    const auto loadedByOthers = folder.write ("waiting.wav", tarvex::test::makeWav ({ .numChannels = 2, .numFrames = 480 })).getFullPathName();
    const auto response = folder.write ("ready.wav", tarvex::test::makeWav ({ .numChannels = 2, .numFrames = 480 })).getFullPathName();
    // One frame at four times the engine rate: nothing is left to convolve with.
    const auto tooShort = folder.write ("short.wav", tarvex::test::makeWav ({ .numFrames = 1, .sampleRate = 192000 })).getFullPathName();
    const auto missing = folder.path ("missing.wav");

    auto* singleton = SampleDataCache::getInstance();
    singleton->request (loadedByOthers);
    ASSERT_TRUE (quorvane::test::waitUntil ([&] { return singleton->find (loadedByOthers)->getState() == tarvex::SampleFileManager::loaded; }));

    tarvex::SampleFileManager::SampleDataCache samples { false };
    ConvolutionDataCache convolution { samples, false };
    const struct
    {
        juce::String file;
        bool prepared; // passes run
        const char* state;
        bool lacking;
    } cases[] {
        { loadedByOthers, false, "loaded; its response was not prepared when the render ended", true },
        { response, true, "loaded", false },
        { tooShort, true, "loaded; no response could be prepared from it", true },
        { missing, true, "missing (or not a regular file)", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto job = convolution.createJob();
        job->claimSlot (0);
        job->requestUpdate ({ 48000.0, c.file, false, false, false, 0.0f }, 0, nullptr);
        for (int pass = 0; c.prepared && pass < 3; ++pass)
        {
            samples.runLoaderPass();
            convolution.runPass();
        }

        const auto use = responseUse (*job, c.file);
        ASSERT_TRUE (use.has_value());
        EXPECT_EQ (use->state, c.state);
        EXPECT_EQ (use->lacking, c.lacking);
        EXPECT_FALSE (responseUse (*job, c.file + "x").has_value()); // not what the job was asked for
    }
}

// A media line tells what the render used, also once the sample cache has forgotten the file (it
// forgets one nobody holds once nobody has asked for it in a while, and an impulse response's file
// as soon as the response is made): a Sample device's loaded file, an IR Verb's response, an IR
// Verb's file that failed. Telling it asks the cache for no file, so none is read again.
TEST (MediaStates, ALineTellsWhatTheRenderUsedOnceTheCacheHasForgottenTheFile)
{
    using tarvex::SampleFileManager::SampleDataCache;
    const tarvex::test::TemporaryFolder folder;
    const auto played = folder.write ("played.wav", tarvex::test::makeWav ({ .numChannels = 2, .numFrames = 4800 })).getFullPathName();
    const auto response = folder.write ("response.wav", tarvex::test::makeWav ({ .numChannels = 2, .numFrames = 4800 })).getFullPathName();
    const auto garbage = folder.write ("garbage.wav", juce::MemoryBlock ("not audio at all", 16)).getFullPathName();

    quorvane::test::OfflineWaitClock clock;
    tarvex::test::Engine engine;
    ASSERT_TRUE (engine.load (tarvex::test::binaryDocument (quorvane::test::mediaDocument ({ played }, { response, garbage }))));
    engine.prepare (48000.0, 512, 2, true);
    for (int block = 0; block < 4; ++block)
        engine.block (512, 0.1f);

    // The countdown to forgetting starts once nothing holds an entry: on a busy machine the
    // response may still be prepared when the clock is first moved on, so it is moved on again at
    // every look.
    auto* cache = SampleDataCache::getInstance();
    ASSERT_TRUE (quorvane::test::waitUntil ([&]
    {
        clock.advance (SampleDataCache::keepAliveMs);
        return cache->find (response) == nullptr && cache->find (garbage) == nullptr;
    }));

    const auto states = mediaStates (*engine.holder->dataModel);
    ASSERT_EQ (states.size(), 3u);
    EXPECT_EQ (states[0].state, "loaded");
    EXPECT_EQ (states[1].state, "loaded");
    EXPECT_EQ (states[2].state, "unreadable");
    EXPECT_EQ (cache->find (response), nullptr);
    EXPECT_EQ (cache->find (garbage), nullptr);
}

// Each engine's media line tells what that engine used: one engine's read of a file failed (a share
// that dropped), and another, asking for the file anew once the share was back, read it again and
// played it. (On a FUSE share: skipped where none can be mounted.)
TEST (MediaStates, EachEngineTellsWhatItUsed)
{
    const tarvex::test::TemporaryFolder folder;
    const auto files = folder.folder.getChildFile ("share");
    ASSERT_TRUE (files.createDirectory());
    const auto wav = tarvex::test::makeWav ({ .numChannels = 2, .numFrames = 48000,
                                              .sample = [random = juce::Random (3)] (int, int) mutable { return random.nextFloat() - 0.5f; } });
    ASSERT_TRUE (files.getChildFile ("drops.wav").replaceWithData (wav.getData(), wav.getSize()));
    // Dropped past a tenth of the audio, until it comes back.
    quorvane::test::HungShare share (files, { juce::String (44 + 4 * 4800), "--drops" });
    if (! share.isAvailable())
        GTEST_SKIP() << "FUSE cannot be mounted here: " << share.whyNot();
    const auto document = tarvex::test::binaryDocument (quorvane::test::mediaDocument ({ share.path ("drops.wav") }, {}));

    const auto played = [&document]
    {
        auto engine = std::make_unique<tarvex::test::Engine>();
        EXPECT_TRUE (engine->load (document));
        engine->prepare (48000.0, 512, 2, true);
        engine->block (512, 0.0f);
        return engine;
    };

    const auto first = played();
    ASSERT_TRUE (share.comeBack());
    const auto second = played();

    const auto firstLines = mediaStates (*first->holder->dataModel), secondLines = mediaStates (*second->holder->dataModel);
    ASSERT_EQ (firstLines.size(), 1u);
    ASSERT_EQ (secondLines.size(), 1u);
    EXPECT_EQ (firstLines[0].state, "a read of it failed: Input/output error");
    EXPECT_TRUE (firstLines[0].lacking);
    EXPECT_EQ (secondLines[0].state, "loaded");
    EXPECT_FALSE (secondLines[0].lacking);
}

// An IR Verb and a Sample device on a file cut short play what it holds, and their media lines say
// how much it lacks; on a file whose audio does not fit in memory, both fail as out of memory and
// the render goes on as for any file that failed: its offline waits end, and it exits with 5.
TEST_F (EngineRenderTool, MediaLinesTellOfAFileCutShortOrOutOfMemory)
{
    const auto both = [] (const juce::String& file)
    {
        return document (stereoIn() + SmallDocument::device (8000, "IR Verb", "1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e", 1, node ("sfile", "samplefile", file))
                         + SmallDocument::device (10010, "Sample", "5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a", 2, node ("spath", "string", file))
                         + stereoOut (3));
    };

    auto cutBytes = tarvex::test::makeWav ({ .numChannels = 2, .numFrames = 4800 });
    cutBytes.setSize (44 + 1000 * 4);
    const auto cut = folder.getChildFile ("cut.wav");
    ASSERT_TRUE (cut.replaceWithData (cutBytes.getData(), cutBytes.getSize()));
    // 12 s of stereo: 4.6 MB decoded, more than the allocations below may have.
    const auto large = folder.getChildFile ("large.wav");
    const auto largeBytes = tarvex::test::makeWav ({ .numChannels = 2, .numFrames = 12 * 48000 });
    ASSERT_TRUE (large.replaceWithData (largeBytes.getData(), largeBytes.getSize()));

    const struct
    {
        juce::File file;
        std::optional<std::size_t> failFrom;
        const char* state;
        int exitCode;
    } cases[] {
        { cut, std::nullopt, "loaded, but it ends 3800 samples before the 4800 its header states", success },
        { large, std::size_t (4) << 20, "out of memory", outputIncomplete },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        const auto doc = write ("media.xml", both (c.file.getFullPathName()));

        std::optional<quorvane::test::FailingAllocations> failing;
        if (c.failFrom)
            failing.emplace (*c.failFrom);
        const auto result = run ({ doc, "--signal", "sine", "--seconds", "0.5" });
        failing.reset();
        ASSERT_EQ (result.exitCode, c.exitCode) << result.err;

        for (const auto* device : { "\"IR Verb\" 1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e", "\"Sample\" 5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a" })
        {
            const auto expected = juce::String ("media:        ") + device + ": " + c.file.getFullPathName() + ": " + c.state;
            EXPECT_NE (result.out.find (expected.toStdString()), std::string::npos) << expected << "\n" << result.out;
        }
    }
}

// A graph build that cannot allocate fails: the render goes on, in silence, and says so. (The IR
// Verb's five-second pre-delay ring is the build's one large allocation, from the malloc family,
// which the tests can make fail only outside the sanitizer builds.)
TEST_F (EngineRenderTool, AGraphThatCannotBeBuiltIsNamed)
{
    if (! quorvane::test::AllocationCounter::countsMalloc())
        GTEST_SKIP() << "the sanitizer runtime owns malloc";

    const auto doc = write ("verb.xml", document (stereoIn() + SmallDocument::device (8000, "IR Verb", "1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e", 1)
                                                  + stereoOut (2)));
    const auto warning = std::string ("warning:      the engine could not build the document's graph");

    const auto built = run ({ doc, "--signal", "sine", "--seconds", "0.1" });
    ASSERT_EQ (built.exitCode, success) << built.err;
    EXPECT_EQ (built.out.find (warning), std::string::npos) << built.out;

    ToolRun failed;
    {
        const quorvane::test::FailingAllocations failing (std::size_t (1) << 20);
        failed = run ({ doc, "--signal", "sine", "--seconds", "0.1" });
    }
    ASSERT_EQ (failed.exitCode, success) << failed.err;
    EXPECT_NE (failed.out.find (warning), std::string::npos) << failed.out;
    EXPECT_NE (failed.out.find ("warning:      the whole output is silent"), std::string::npos) << failed.out;
}

// Offline, a render waits for the files of every voice of its document, whether or not the voice
// sounds: a polyphonic document rendered without a note has its Sample device's file and its IR
// Verb's response as one that plays them, says "loaded" for both and exits with 0, however long
// the files take to load. Here the loader is held until the render has asked for them and waits
// (or has ended), as on a machine too busy to load them before a short render ends.
TEST_F (EngineRenderTool, ARenderHasTheFilesOfVoicesThatDoNotPlay)
{
    using tarvex::SampleFileManager::SampleDataCache;
    namespace oneDevice = tarvex::test::oneDevice;
    using oneDevice::placedDevice;
    const struct
    {
        const char* what;
        oneDevice::Voicing voicing;
        juce::StringArray notes;
    } cases[] {
        { "always on", {}, {} },
        { "poly, a note", oneDevice::polyphonic, { "--note", "0,60,100,0.05" } },
        { "poly, no note", oneDevice::polyphonic, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Files of their own: the module-wide cache keeps those it has loaded.
        const auto sample = folder.getChildFile ("sample-" + juce::String (c.what) + ".wav").getFullPathName();
        const auto response = folder.getChildFile ("response-" + juce::String (c.what) + ".wav").getFullPathName();
        for (const auto& file : { sample, response })
        {
            const auto bytes = tarvex::test::makeWav ({ .numChannels = 2, .numFrames = 4800 });
            ASSERT_TRUE (juce::File (file).replaceWithData (bytes.getData(), bytes.getSize()));
        }
        const auto devices = placedDevice (1000, 0, 0, 1) + placedDevice (8000, 1, 0, 1, node ("sfile", "samplefile", response))
                           + placedDevice (1100, 2, 0, 1) + placedDevice (10010, 1, 1, 1, node ("spath", "string", sample))
                           + placedDevice (1100, 2, 1, 1);
        const auto doc = write ("voiced.xml", oneDevice::documentText (devices, 0, {}, c.voicing));

        auto* cache = SampleDataCache::getInstance();
        cache->holdLoaderForTests (true);
        ToolRun result;
        std::atomic<bool> done { false };
        auto args = c.notes;
        args.addArray ({ doc, "--signal", "noise", "--seconds", "0.2", "--output", path ("out.wav") });
        std::thread render ([&] { result = run (args); done = true; });
        // The IR Verb's job asks the cache for its file once a block has asked for the response.
        EXPECT_TRUE (quorvane::test::waitUntil ([&]
                                                { return done.load() || (tarvex::OfflineWait::getNumWaiting() > 0 && cache->find (response) != nullptr); }));
        cache->holdLoaderForTests (false);
        render.join();

        EXPECT_EQ (result.exitCode, success) << result.out;
        EXPECT_NE (result.out.find ((sample + ": loaded\n").toStdString()), std::string::npos) << result.out;
        EXPECT_NE (result.out.find ((response + ": loaded\n").toStdString()), std::string::npos) << result.out;
        EXPECT_EQ (result.out.find ("warning:      the output lacks"), std::string::npos) << result.out;
    }
}

// With the default voicing ("always on") the voice starts with the graph, before the loader has
// read the file: in real time too the file then plays from its start.
TEST_F (EngineRenderTool, SampleDevicePlaysItsFileInRealTime)
{
    const auto file = folder.getChildFile ("half.wav");
    const auto doc = writeSampleDocument (file, { .numChannels = 1, .numFrames = 4800, .sample = [] (int, int) { return 0.5f; } });

    for (const auto* mode : { "--offline", "--realtime" })
    {
        SCOPED_TRACE (mode);
        juce::StringArray args { doc, "--signal", "silence", "--seconds", "1", "--output", path ("out.wav") };
        if (juce::String (mode) != "--offline")
            args.add (mode);
        const auto result = run (args);
        ASSERT_EQ (result.exitCode, success) << result.err;
        EXPECT_NE (result.out.find (": loaded"), std::string::npos) << result.out;

        // 0.1 s of 0.5 on both channels, once. In real time the file may arrive while the engine
        // still keeps its first graph silent or fades it in, which hides the start of it.
        const bool offline = juce::String (mode) == "--offline";
        const auto output = readOutput ("out.wav", 48000.0);
        for (int channel = 0; channel < 2; ++channel)
        {
            int atHalf = 0;
            for (int i = 0; i < output.getNumSamples(); ++i)
                atHalf += std::abs (output.getSample (channel, i) - 0.5f) < 1e-3f;
            if (offline)
                EXPECT_EQ (atHalf, 4800) << channel;
            else
                EXPECT_TRUE (atHalf >= 2400 && atHalf <= 4800) << channel << ": " << atHalf;
        }
    }
}

// An offline wait that gives up leaves the output without what it waited for (here the loader is
// held back, and the clock reaches the wait's limit at the first look): the render says so and
// exits with a code of its own.
TEST_F (EngineRenderTool, AnOfflineWaitThatGivesUpIsReported)
{
    using tarvex::SampleFileManager::SampleDataCache;
    const auto file = folder.getChildFile ("held.wav");
    const auto doc = writeSampleDocument (file);

    const quorvane::test::OfflineWaitClock clock (tarvex::OfflineWait::limitMs);
    SampleDataCache::getInstance()->holdLoaderForTests (true);
    const auto result = run ({ doc, "--signal", "silence", "--seconds", "0.1", "--output", path ("out.wav") });
    SampleDataCache::getInstance()->holdLoaderForTests (false);

    EXPECT_EQ (result.exitCode, outputIncomplete) << result.err;
    EXPECT_NE (result.out.find ("gave up after 10 minutes"), std::string::npos) << result.out;
    EXPECT_TRUE (folder.getChildFile ("out.wav").existsAsFile());
}

// A file that never answers (a network share whose server has gone; here UnansweringFile) is
// waited for offline until its read has waited long enough to judge it unanswered (here before
// the render starts): the render then plays on without it, says so, and says that the file did not
// answer, and what of it has not returned: the look-up of its name, or a read once it was found.
// The render's own thread never touches the file.
TEST_F (EngineRenderTool, AFileThatNeverAnswersIsReported)
{
    const struct
    {
        const char* name;
        int opensAnswered, accessesAnswered;
        const char* unreturned;
    } cases[] {
        { "lookup.wav", 0, 0, "a look-up of its name" },
        { "read.wav", 1, 1, "a read of it" }, // the header examined, and the file opened again to decode it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        const auto doc = writeSampleDocument (file);

        quorvane::test::OfflineWaitClock clock;
        const quorvane::test::UnansweringFile share (file, c.opensAnswered, c.accessesAnswered); // this thread's accesses are counted, not held
        tarvex::SampleFileManager::SampleDataCache::getInstance()->getOrCreate (file.getFullPathName());
        ASSERT_TRUE (share.waitUntilHeld()); // the loader's worker sits in the file
        clock.advance (tarvex::SampleFileManager::SampleEntry::unansweredMs);
        const auto result = run ({ doc, "--signal", "silence", "--seconds", "0.1", "--output", path ("out.wav") });

        EXPECT_EQ (result.exitCode, outputIncomplete) << result.err;
        EXPECT_NE (result.out.find ("without a file that did not answer"), std::string::npos) << result.out;
        EXPECT_EQ (result.out.find ("gave up after"), std::string::npos) << result.out;
        EXPECT_NE (result.out.find (file.getFullPathName().toStdString() + ": did not answer: " + c.unreturned + " has not returned in 5 s"),
                   std::string::npos) << result.out;
        EXPECT_EQ (share.getAccessesFromTestThread(), 0);
        EXPECT_TRUE (folder.getChildFile ("out.wav").existsAsFile());
    }
}

// A stop (what tarvex_render does on SIGINT, SIGTERM or SIGHUP) ends a render waiting offline for
// a file however long the wait has left: it says what it waited for.
TEST_F (EngineRenderTool, AStopEndsARenderWaitingOffline)
{
    // A file on a share that does not answer: the render waits for it once it has asked for it.
    const auto file = folder.getChildFile ("held.wav");
    const auto doc = writeSampleDocument (file);
    quorvane::test::UnansweringFile share (file);

    ToolRun result;
    std::thread render ([&] { result = run ({ doc, "--signal", "silence", "--seconds", "1", "--output", path ("out.wav") }); });
    ASSERT_TRUE (share.waitUntilHeld());
    ASSERT_TRUE (quorvane::test::waitUntilWaiting (1));
    tools::requestStop();
    stopWaiting();
    render.join();
    tools::requestStop (false);
    tarvex::OfflineWait::stopEveryWait (false);

    EXPECT_EQ (result.exitCode, outputNotWritten) << result.err;
    EXPECT_NE (result.err.find ("interrupted"), std::string::npos) << result.err;
    EXPECT_NE (result.out.find ("media:        \"Sample\" 5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a: " + file.getFullPathName().toStdString() + ": not examined"),
               std::string::npos) << result.out;
    EXPECT_FALSE (folder.getChildFile ("out.wav").existsAsFile());
}

// Neither a listing nor a switched-off device reads a file. Here the files are on a share that does
// not answer (UnansweringFile): a listing of a document whose Sample device and IR Verb name them
// plays nothing, and a render in which the devices that name them are switched off asks for none
// of them. Both end by themselves, with lines that say the files were not read and no warning, as
// if those devices were not there; the render's output is that of the document without them, bit
// for bit; and the cache is asked for none of the files.
TEST_F (EngineRenderTool, NeitherAListingNorASwitchedOffDeviceReadsAFile)
{
    using quorvane::test::mediaDocument;
    using quorvane::test::mediaLine;

    const auto noise = tarvex::test::makeWav ({ .numChannels = 2, .numFrames = 9600,
                                                .sample = [random = juce::Random (5)] (int, int) mutable { return random.nextFloat() - 0.5f; } });
    const auto local = folder.getChildFile ("local.wav");
    const auto dead = folder.getChildFile ("dead.wav");
    ASSERT_TRUE (local.replaceWithData (noise.getData(), noise.getSize()));
    ASSERT_TRUE (dead.replaceWithData (noise.getData(), noise.getSize()));
    // Switched off, an IR Verb passes its input dry: the same without files.
    const auto alone = run ({ write ("alone.xml", mediaDocument ({ local.getFullPathName() }, { local.getFullPathName() }, { "", "", "" }, { "" })),
                              "--signal", "noise", "--seconds", "0.5", "--output", path ("alone.wav") });
    ASSERT_EQ (alone.exitCode, success) << alone.err;

    quorvane::test::UnansweringFile share (dead);
    const auto deadPath = dead.getFullPathName();
    // On a thread of its own, so that a run that waits for the file fails rather than hangs.
    const auto runWithoutTheFile = [&share] (const juce::StringArray& args)
    {
        ToolRun result;
        std::atomic<bool> done { false };
        std::thread render ([&] { result = run (args); done = true; });
        EXPECT_TRUE (quorvane::test::waitUntil ([&done, &share] { return done.load() || share.getNumHeld() > 0; }));
        if (! done.load())
            share.release(); // it was held after all: the run may end
        render.join();
        return result;
    };

    const auto listed = runWithoutTheFile ({ write ("listed.xml", mediaDocument ({ deadPath }, { deadPath })), "--list" });
    EXPECT_EQ (listed.exitCode, success) << listed.err;
    for (const auto* kind : { "Sample", "IR Verb" })
        EXPECT_NE (listed.out.find ((mediaLine (kind, 1, deadPath) + "not read: not played\n").toStdString()), std::string::npos) << listed.out;

    const auto rendered = runWithoutTheFile ({ write ("off.xml", mediaDocument ({ local.getFullPathName() }, { local.getFullPathName() },
                                                                                { deadPath, deadPath, deadPath }, { deadPath })),
                                               "--signal", "noise", "--seconds", "0.5", "--output", path ("off.wav") });
    EXPECT_EQ (rendered.exitCode, success) << rendered.err;
    for (int number = 1; number <= 3; ++number)
        EXPECT_NE (rendered.out.find ((mediaLine ("Off Sample", number, deadPath) + "not read: switched off\n").toStdString()), std::string::npos)
            << rendered.out;
    EXPECT_NE (rendered.out.find ((mediaLine ("Off IR Verb", 1, deadPath) + "not read: switched off\n").toStdString()), std::string::npos)
        << rendered.out;
    EXPECT_EQ (rendered.out.find ("warning:"), std::string::npos) << rendered.out;

    const auto expected = readOutput ("alone.wav", 48000.0), output = readOutput ("off.wav", 48000.0);
    ASSERT_EQ (output.getNumSamples(), expected.getNumSamples());
    EXPECT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.0f);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (output.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * (size_t) output.getNumSamples()), 0);

    EXPECT_EQ (tarvex::SampleFileManager::SampleDataCache::getInstance()->find (deadPath), nullptr);
    EXPECT_EQ (share.getAccessesFromTestThread(), 0);
}

// Names are anyone's, and a terminal obeys the control characters in them (ESC starts a command, a
// newline splits a line): a device's name and the file it plays, as a document gives them, and what
// the user names, are shown wherever they are printed (the listing, the media lines, messages; see
// tools::shownArgument), a backslash as \\, and the file plays all the same.
TEST_F (EngineRenderTool, ControlCharactersInNamesAreShownEscaped)
{
    const auto file = folder.getChildFile ("a\x1b[2J\nb\\x1b.wav");
    const auto shownFile = path ("a\\x1b[2J\\x0ab\\\\x1b.wav");
    const juce::String name ("S\x1b[31m\nred"), shownName ("\"S\\x1b[31m\\x0ared\"");
    const auto bytes = tarvex::test::makeWav ({ .numChannels = 1, .numFrames = 4800 });
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto asXml = [] (const juce::String& text) { return text.replace ("\x1b", "&#27;").replace ("\n", "&#10;"); };
    const auto doc = write ("names.xml", document (SmallDocument::device (10010, asXml (name), "5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a", 0,
                                                                        node ("spath", "string", asXml (file.getFullPathName())))
                                                   + stereoOut (1)));

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        juce::StringArray mentions;
    };
    const Case cases[] = {
        { { doc, "--list" }, success, { "  " + shownName + "  5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a  on", "spath = \"" + shownFile + "\"\n" } },
        { { doc, "--signal", "silence", "--seconds", "0.1" }, success,
          { "media:        " + shownName + " 5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a: " + shownFile + ": loaded\n" } },
        { { doc, "--set", name + "/nothing=1" }, unusableInput,
          { "--set \"S\\x1b[31m\\x0ared/nothing=1\": " + shownName + " has no value \"nothing\"" } },
        { { doc, "--set", "\x1b/on=1" }, unusableInput, { "--set \"\\x1b/on=1\": no unit \"\\x1b\" (units: document, " + shownName } },
        { { doc, "--probe", name }, unusableInput, { "--probe " + shownName + ": no such modulation source" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto result = run (c.args);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.err;
        for (const auto& text : c.mentions)
            EXPECT_NE ((result.out + result.err).find (text.toStdString()), std::string::npos) << text << " in\n" << result.out << result.err;
        EXPECT_EQ ((result.out + result.err).find ('\x1b'), std::string::npos);
    }
}

// A Sample device's file is one of its values: the listing shows it, and --set plays another.
TEST_F (EngineRenderTool, ASampleDevicesFileIsListedAndSet)
{
    const auto first = folder.getChildFile ("first.wav"), second = folder.getChildFile ("second.wav");
    const auto doc = writeSampleDocument (first, { .numChannels = 1, .numFrames = 4800, .sample = [] (int, int) { return 0.5f; } });
    const auto secondBytes = tarvex::test::makeWav ({ .numChannels = 1, .numFrames = 4800, .sample = [] (int, int) { return 0.25f; } });
    ASSERT_TRUE (second.replaceWithData (secondBytes.getData(), secondBytes.getSize()));
    const auto setting = "Sample/spath=" + second.getFullPathName();

    for (const auto& [set, file] : { std::pair { false, first }, std::pair { true, second } })
    {
        juce::StringArray args { doc, "--list" };
        if (set)
            args.addArray ({ "--set", setting });
        const auto listed = run (args);
        ASSERT_EQ (listed.exitCode, success) << listed.err;
        EXPECT_NE (listed.out.find (("spath = \"" + file.getFullPathName() + "\"\n").toStdString()), std::string::npos) << listed.out;
    }

    const auto played = run ({ doc, "--set", setting, "--signal", "silence", "--seconds", "0.1", "--output", path ("out.wav") });
    ASSERT_EQ (played.exitCode, success) << played.err;
    EXPECT_NE (played.out.find ((second.getFullPathName() + ": loaded\n").toStdString()), std::string::npos) << played.out;
    const auto output = readOutput ("out.wav", 48000.0);
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
    {
        EXPECT_EQ (output.getSample (channel, 0), 0.25f);
        EXPECT_EQ (output.getSample (channel, 4799), 0.25f);
    }
}

// What a render cannot do honestly is refused before anything is written; a file cut short renders
// what it holds and says so; the output never replaces a file the render reads.
TEST_F (EngineRenderTool, HostileFilesRatesAndOutputsAreRefusedOrReported)
{
    const auto doc = write ("gain.xml", gainDocument (0.94f));
    // 16-bit stereo WAV files: a 44-byte header, 4 bytes a frame.
    const auto wav = tarvex::test::makeWav ({ .numChannels = 2, .numFrames = 9600 });
    const auto input = folder.getChildFile ("in.wav");
    ASSERT_TRUE (input.replaceWithData (wav.getData(), wav.getSize()));
    const auto low = tarvex::test::makeWav ({ .numChannels = 1, .numFrames = 2205, .sampleRate = 22050 });
    ASSERT_TRUE (folder.getChildFile ("low.wav").replaceWithData (low.getData(), low.getSize()));
    const auto cutFile = folder.getChildFile ("cut.wav");
    ASSERT_TRUE (cutFile.replaceWithData (wav.getData(), 44 + 4 * 4000 + 2)); // cut inside its audio, inside a frame
    auto many = wav;
    many.setSize (4096);
    many[22] = (char) 0xff; // its channel count: 65535
    many[23] = (char) 0xff;
    const auto manyChannels = folder.getChildFile ("many.wav");
    ASSERT_TRUE (manyChannels.replaceWithData (many.getData(), many.getSize()));
    ASSERT_TRUE (folder.getChildFile ("dir").createDirectory());
    const tarvex::test::WatchedFifo fifo (folder.getChildFile ("pipe.wav"));
    ASSERT_TRUE (fifo.exists());

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* mentions;
    };
    const Case cases[] = {
        { { "--input", manyChannels.getFullPathName() }, unusableInput, "its header's channel count is above 2" },
        { { "--input", fifo.getPath() }, unusableInput, "not a regular file" },
        { { "--sidechain", fifo.getPath() }, unusableInput, "not a regular file" },
        { { "--input", path ("dir") }, unusableInput, "not a regular file" },
        { { "--input", path ("low.wav") }, unusableInput, "low.wav is at 22050 Hz: the engine builds no graph below 44100 Hz" },
        { { "--rate", "22050" }, badCommandLine, "--rate 22050 Hz: the engine builds no graph below 44100 Hz" },
        { { "--input", input.getFullPathName(), "--output", input.getFullPathName() }, badCommandLine, "is the input" },
        { { "--output", doc }, badCommandLine, "is the document" },
        { { "--output", path ("dir") }, badCommandLine, "is a directory" },
        { { "--output", "/dev/null" }, badCommandLine, "is a device" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        auto args = c.args;
        args.addArray (juce::StringArray { doc, "--seconds", "0.1" });
        const auto result = run (args);
        EXPECT_EQ (result.exitCode, c.exitCode);
        EXPECT_NE (result.err.find (c.mentions), std::string::npos) << result.err;
    }
    EXPECT_EQ (input.getSize(), (juce::int64) wav.getSize());
    EXPECT_TRUE (folder.getChildFile ("dir").isDirectory());

    // Nor is a document that is no regular file opened: a FIFO would hold the read until a writer came.
    for (const auto& notAFile : { fifo.getPath(), path ("dir") })
    {
        const auto result = run ({ notAFile, "--seconds", "0.1" });
        EXPECT_EQ (result.exitCode, unusableInput);
        EXPECT_NE (result.err.find ("not a regular file"), std::string::npos) << result.err;
    }
    EXPECT_FALSE (fifo.wasOpenedForReading());

    const auto cut = run ({ doc, "--input", cutFile.getFullPathName(), "--output", path ("out.wav") });
    ASSERT_EQ (cut.exitCode, success) << cut.err;
    EXPECT_NE (cut.out.find ("rendered:     2 ch, 4000 samples"), std::string::npos) << cut.out;
    EXPECT_NE (cut.out.find ("warning:      cut.wav ends 5600 samples before the 9600 its header states: rendered the 4000 it holds"),
               std::string::npos) << cut.out;
    EXPECT_EQ (readOutput ("out.wav", 48000.0).getNumSamples(), 4000);
}

// --align: the output starts at the input's first sample and holds its last; without it the
// summary says how late the output is. An oversampled document has latency.
TEST_F (EngineRenderTool, AlignedOutputStartsAtTheInputsFirstSample)
{
    const auto doc = write ("gain.xml", gainDocument (1.0f));
    juce::AudioBuffer<float> clicks (1, 4800);
    clicks.clear();
    clicks.setSample (0, 0, 0.5f);
    clicks.setSample (0, 4799, 0.5f);
    ASSERT_TRUE (tools::writeWavFile (folder.getChildFile ("clicks.wav"), clicks, 48000.0));

    int latency = 0;
    for (const bool align : { false, true })
    {
        SCOPED_TRACE (align ? "aligned" : "as it comes");
        juce::StringArray args { doc, "--input", path ("clicks.wav"), "--set", "document/oversampling=4x", "--output", path ("out.wav") };
        if (align)
            args.add ("--align");
        const auto result = run (args);
        ASSERT_EQ (result.exitCode, success) << result.err;

        const auto output = readOutput ("out.wav", 48000.0);
        ASSERT_EQ (output.getNumSamples(), 4800);
        int loudest = 0;
        for (int i = 0; i < 2400; ++i)
            if (std::abs (output.getSample (0, i)) > std::abs (output.getSample (0, loudest)))
                loudest = i;
        if (! align)
        {
            latency = loudest;
            EXPECT_GT (latency, 0);
            EXPECT_NE (result.out.find ("latency:      " + std::to_string (latency) + " samples: the output is " + std::to_string (latency)
                                        + " samples late (--align lines it up)"), std::string::npos) << result.out;
            continue;
        }
        EXPECT_EQ (loudest, 0);
        EXPECT_NEAR (output.getMagnitude (0, 4800 - 2 * latency, 2 * latency), 0.5f, 0.1f); // the last click came out
        EXPECT_NE (result.out.find ("samples, aligned: the output starts at the input's first sample"), std::string::npos) << result.out;
    }
}

// Silence is named in the summary; a progress line goes to a terminal, but not with --quiet.
TEST_F (EngineRenderTool, SilentOutputIsNamedAndProgressShowsOnATerminalOnly)
{
    const auto doc = write ("gain.xml", gainDocument (1.0f));

    const auto silent = run ({ doc, "--signal", "silence", "--seconds", "0.1" }, true);
    ASSERT_EQ (silent.exitCode, success) << silent.err;
    EXPECT_NE (silent.out.find ("peak:         -inf / -inf dBFS"), std::string::npos) << silent.out;
    EXPECT_NE (silent.out.find ("warning:      the whole output is silent"), std::string::npos) << silent.out;
    EXPECT_NE (silent.err.find ("\rrendering: "), std::string::npos) << silent.err;

    const auto quiet = run ({ doc, "--signal", "sine", "--seconds", "0.1", "--quiet" }, true);
    ASSERT_EQ (quiet.exitCode, success) << quiet.err;
    EXPECT_EQ (quiet.out.find ("silent"), std::string::npos) << quiet.out;
    EXPECT_NE (quiet.out.find ("peak:         -6.00 / -6.00 dBFS"), std::string::npos) << quiet.out;
    EXPECT_TRUE (quiet.err.empty()) << quiet.err;
    EXPECT_TRUE (run ({ doc, "--signal", "sine", "--seconds", "0.1" }).err.empty());
}
} // namespace quorvane::enginerender
