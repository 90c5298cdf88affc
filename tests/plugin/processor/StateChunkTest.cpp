/*
 * Tests the processor's saved state: a binary header around XML text that holds the host
 * parameters, an Internal child for the private ones, a version and the latency told to the host.
 * The tests save with getStateInformation and restore either through the fixtures' restore or
 * through setStateInformation directly. They then compare raw parameter values, the shared state's
 * loaded band and character, and getLatencySamples. Older versions move the mode into the private
 * set, while broken or hostile chunks must leave the next save byte for byte as before. Values
 * that do not parse whole, or are not finite, fall back to defaults and are never written back.
 */
#include "ProcessorFixtures.h"

#include "processor/ParameterIds.h"
#include "processor/StateChunk.h"
#include "processor/StateChunkText.h"
#include "datamodel/NumberText.h"

namespace quorvane
{
namespace
{
    using test::chunkOf;
    using test::getRaw;
    using test::restore;
    using test::setRaw;
    namespace ids = ParameterIds;

    // The binary form around any text, built without parsing it.
    juce::MemoryBlock rawChunk (const juce::String& text)
    {
        // The block is written directly so that text the processor would never save (deep nesting,
        // comments, processing instructions) can still be wrapped in a header it accepts.
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        // The header word, then the UTF-8 byte count, the text and one zero byte: the same layout
        // BinaryFormAndContents checks, so only the text differs from a real chunk.
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
        return block;
    }

    juce::MemoryBlock stateOf (QuorvaneAudioProcessor& processor)
    {
        // Every comparison of "before" and "after" goes through a fresh save, so a test sees
        // exactly what a host would store.
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }
} // namespace

TEST (StateChunk, BinaryFormAndContents)
{
    QuorvaneAudioProcessor processor;
    const auto chunk = stateOf (processor);
    const auto* bytes = static_cast<const char*> (chunk.getData());

    // The header takes 4 bytes for the magic, 4 for the length and 1 for the terminator, so
    // anything of 9 bytes or fewer could hold no text.
    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    // The stored length counts only the text. For example, a 300-byte chunk must store 291, which
    // is 300 minus the 9 header and terminator bytes.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Quorvane");
    // The attribute order is checked as well as the values: version comes first, then lts.
    EXPECT_EQ (xml->getAttributeName (0), "version");
    EXPECT_EQ (xml->getIntAttribute ("version"), 2);
    EXPECT_EQ (xml->getAttributeName (1), "lts");
    // The saved lts is whatever latency the processor currently reports, so a restore can tell it
    // to the host before any graph is built.
    EXPECT_EQ (xml->getIntAttribute ("lts"), processor.getLatencySamples());

    // The 12 host parameters come first, and the private set sits last as the single Internal
    // child.
    ASSERT_EQ (xml->getNumChildElements(), 13);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (xml->getChildElement (i)->getTagName(), "PARAM");
    const auto* internal = xml->getChildElement (12);
    EXPECT_EQ (internal->getTagName(), "Internal");
    EXPECT_EQ (internal->getNumChildElements(), 7);
    // Writing twice replaces the "Internal" child rather than adding a second one.
    const auto again = stateOf (processor);
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize())->getNumChildElements(), 13);
}

TEST (StateChunk, RoundTripRestoresEveryParameterAndTheMode)
{
    QuorvaneAudioProcessor source;
    auto& host = source.getHostParameters();
    auto& internal = source.getInternalParameters();
    setRaw (host, ids::band1Push, 0.25f);
    setRaw (host, ids::band12Crossover, 440.0f);
    setRaw (host, ids::dryGain, 0.5f);
    setRaw (host, ids::enable, 0.0f);
    setRaw (internal, ids::mode, 5.0f);
    setRaw (internal, ids::band12LinkOffset, -0.3f);
    setRaw (internal, ids::linearPhase, 1.0f);
    setRaw (internal, ids::oversampling, 2.0f);

    QuorvaneAudioProcessor restored;
    // Both processors start from defaults, so a parameter that failed to restore would show up as
    // a difference from the source.
    restore (restored, stateOf (source));

    const std::pair<juce::AudioProcessorValueTreeState*, juce::AudioProcessorValueTreeState*> sets[] = {
        { &source.getHostParameters(), &restored.getHostParameters() },
        { &source.getInternalParameters(), &restored.getInternalParameters() },
    };
    for (const auto& [from, to] : sets)
    {
        // Parameters are matched by ID across the two processors, so their order within a set does
        // not matter.
        for (auto* parameter : from->processor.getParameters())
        {
            // Every parameter is assumed to be ranged; this cast would yield null for any other
            // kind.
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
            EXPECT_FLOAT_EQ (getRaw (*to, id.toRawUTF8()), getRaw (*from, id.toRawUTF8())) << id;
        }
    }
    // The restored mode must also reach the shared state as a loaded band index and character, not
    // just sit in the parameter.
    EXPECT_EQ (restored.getSharedState().loadedBandIndex, 2);
    EXPECT_EQ (restored.getSharedState().loadedCharacter, 1);
}

TEST (StateChunk, OlderChunksMoveTheModeIntoThePrivateSet)
{
    struct Case
    {
        const char* what;
        const char* xml;
        float expectedMode;
    };
    // The mode was once a host parameter. Chunks without a version take the host value. Version 1
    // lets the host value override the private one and falls back to 0 when the host value is
    // absent. Version 2 reads only the private set.
    const Case cases[] = {
        { "no version, no Internal",
          R"(<Quorvane><PARAM id="poperation" value="5"/></Quorvane>)", 5.0f },
        { "version 1 overrides the private value",
          R"(<Quorvane version="1"><PARAM id="poperation" value="2"/><Internal><PARAM id="poperation" value="7"/></Internal></Quorvane>)", 2.0f },
        { "version 1 without a host mode gives mode 0",
          R"(<Quorvane version="1"><Internal><PARAM id="poperation" value="7"/></Internal></Quorvane>)", 0.0f },
        { "version 2 keeps the private mode",
          R"(<Quorvane version="2"><PARAM id="poperation" value="2"/><Internal><PARAM id="poperation" value="7"/></Internal></Quorvane>)", 7.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QuorvaneAudioProcessor processor;
        restore (processor, chunkOf (c.xml));
        EXPECT_FLOAT_EQ (getRaw (processor.getInternalParameters(), ids::mode), c.expectedMode);
        // The shared state must agree with modeFromIndex of the expected mode, including the
        // fallback to 0.
        const auto loaded = modeFromIndex ((int) c.expectedMode);
        EXPECT_EQ (processor.getSharedState().loadedBandIndex, loaded.bandIndex);
        EXPECT_EQ (processor.getSharedState().loadedCharacter, loaded.character);
    }
}

TEST (StateChunk, OnlyTheFirstInternalChildIsPrivate)
{
    QuorvaneAudioProcessor processor;
    // Of the two Internal children, only the first one's oversampling value of 1 may be restored;
    // the second's value of 2 must be ignored.
    restore (processor, chunkOf (R"(<Quorvane version="2"><Internal><PARAM id="povs" value="1"/></Internal>)"
                                 R"(<Internal><PARAM id="povs" value="2"/></Internal></Quorvane>)"));
    EXPECT_FLOAT_EQ (getRaw (processor.getInternalParameters(), ids::oversampling), 1.0f);
    // After the restore, the host set's state tree still holds an Internal child.
    EXPECT_TRUE (processor.getHostParameters().state.getChildWithName ("Internal").isValid());
}

TEST (StateChunk, RestoredLatencyIsClamped)
{
    // Values inside the range pass through unchanged. 70000 is clamped down to 50000, and both -5
    // and nan become 0.
    const std::pair<const char*, int> cases[] = {
        { R"(<Quorvane version="2" lts="1234"/>)", 1234 },
        { R"(<Quorvane version="2" lts="70000"/>)", 50000 },
        { R"(<Quorvane version="2" lts="-5"/>)", 0 },
        { R"(<Quorvane version="2" lts="nan"/>)", 0 },
    };
    for (const auto& [xml, latency] : cases)
    {
        // From a latency none of the cases gives, so that keeping it shows.
        QuorvaneAudioProcessor processor;
        // The first restore primes the latency at 300, so that a case which left the latency
        // untouched would fail rather than pass by chance.
        restore (processor, chunkOf (R"(<Quorvane version="2" lts="300"/>)"));
        restore (processor, chunkOf (xml));
        EXPECT_EQ (processor.getLatencySamples(), latency) << xml;
    }

    // A chunk without "lts" leaves the latency as it is.
    QuorvaneAudioProcessor processor;
    restore (processor, chunkOf (R"(<Quorvane version="2" lts="300"/>)"));
    // When lts is missing, the latency is kept, unlike an unreadable lts, which becomes 0.
    restore (processor, chunkOf (R"(<Quorvane version="2"/>)"));
    EXPECT_EQ (processor.getLatencySamples(), 300);
}

TEST (StateChunk, JunkLeavesTheStateUnchanged)
{
    QuorvaneAudioProcessor processor;
    setRaw (processor.getHostParameters(), ids::band2Push, 0.75f);
    setRaw (processor.getInternalParameters(), ids::mode, 4.0f);
    // Non-default values are set before the snapshot, so a restore that reset anything to defaults
    // would also be caught.
    const auto before = stateOf (processor);

    auto withLength = [] (juce::MemoryBlock block, std::uint32_t length)
    {
        // The length is written little-endian into bytes 4 to 7, the same place and order that
        // BinaryFormAndContents reads it from.
        const std::uint8_t bytes[] = { std::uint8_t (length), std::uint8_t (length >> 8), std::uint8_t (length >> 16), std::uint8_t (length >> 24) };
        block.copyFrom (bytes, 4, 4);
        return block;
    };
    // Every junk case except "empty" and "not XML" is derived from this valid chunk, so exactly
    // one part of each is broken.
    const auto good = chunkOf (R"(<Quorvane version="2"><PARAM id="pb2push" value="0.1"/></Quorvane>)");
    auto badMagic = good;
    static_cast<char*> (badMagic.getData())[0] = 'X';
    juce::MemoryBlock notXml;
    notXml.append ("VC2!", 4);
    // The header declares 5 bytes of text, and "hello" plus its terminator follows, but the text
    // is not XML.
    notXml.append ("\x05\0\0\0", 4);
    notXml.append ("hello", 6);

    const std::pair<const char*, juce::MemoryBlock> junk[] = {
        { "empty", {} },
        { "8 bytes", juce::MemoryBlock (good.getData(), 8) },
        { "bad magic", badMagic },
        { "zero length", withLength (good, 0) },
        { "negative length", withLength (good, 0x80000000u) },
        { "not XML", notXml },
    };
    for (const auto& [what, data] : junk)
    {
        processor.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_EQ (stateOf (processor), before) << what;
    }
    // A null pointer with a size of zero must also be refused without touching the state.
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (stateOf (processor), before);
}

TEST (StateChunk, DamagedChunksAreRefusedAndTheStateKept)
{
    QuorvaneAudioProcessor processor;
    setRaw (processor.getHostParameters(), ids::band2Push, 0.75f);
    setRaw (processor.getInternalParameters(), ids::mode, 4.0f);
    const auto before = stateOf (processor);

    const auto damaged = [&] (auto&& change)
    {
        // Each case damages a copy of the real saved chunk, so only the listed change can explain
        // a refusal.
        auto chunk = before;
        change (chunk);
        return chunk;
    };
    const auto setLength = [] (juce::MemoryBlock& chunk, std::uint32_t length)
    {
        for (int i = 0; i < 4; ++i)
            chunk[4 + i] = static_cast<char> (length >> (8 * i));
    };
    // This is the text between the 8-byte header and the terminator, which the comment and
    // processing-instruction cases edit and then rewrap.
    const auto text = [] (const juce::MemoryBlock& chunk) { return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) chunk.getSize() - 9); };

    juce::String nested;
    for (int i = 0; i < 9000; ++i)
        nested << "<a>";
    for (int i = 0; i < 9000; ++i)
        nested << "</a>";

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "a UTF-8 lead byte as the last '>'", damaged ([] (juce::MemoryBlock& c) { c[c.getSize() - 2] = static_cast<char> (0xe2); }) },
        { "no zero terminator", damaged ([] (juce::MemoryBlock& c) { c[c.getSize() - 1] = ' '; }) },
        { "length past the end", damaged ([&] (juce::MemoryBlock& c) { setLength (c, (std::uint32_t) c.getSize() - 8); }) },
        { "oversized length", damaged ([&] (juce::MemoryBlock& c) { setLength (c, 0x7fffffffu); }) },
        { "length short of the text", damaged ([&] (juce::MemoryBlock& c) { setLength (c, (std::uint32_t) c.getSize() - 20); }) },
        { "a zero byte inside the text", damaged ([] (juce::MemoryBlock& c) { c[c.getSize() / 2] = 0; }) },
        { "a stray continuation byte", damaged ([] (juce::MemoryBlock& c) { c[c.getSize() / 2] = static_cast<char> (0x80); }) },
        { "9000 nested elements", rawChunk ("<Quorvane version=\"2\">" + nested + "</Quorvane>") },
        { "65 nested elements", rawChunk ("<Quorvane>" + juce::String::repeatedString ("<a>", 64) + juce::String::repeatedString ("</a>", 64) + "</Quorvane>") },
        { "a comment", rawChunk (text (before).replace ("<Internal>", "<!-- </a> --><Internal>")) },
        { "a processing instruction before text", rawChunk (text (before).replace ("<Internal>", "<?x?>text<Internal>")) },
    };
    for (const auto& [what, data] : cases)
    {
        processor.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_EQ (stateOf (processor), before) << what;
    }

    // Quoted text and self-closing elements do not count as nesting.
    const auto deepButQuoted = rawChunk (R"(<Quorvane version="2"><PARAM id="pb2push" value="0.1" x=")" + juce::String::repeatedString ("<a>", 100)
                                        + "\"/>" + juce::String::repeatedString ("<b/>", 100) + "</Quorvane>");
    // The 100 <a> inside a quoted attribute value and the 100 self-closing <b/> add no depth, so
    // this chunk must still restore.
    restore (processor, deepButQuoted);
    EXPECT_FLOAT_EQ (getRaw (processor.getHostParameters(), ids::band2Push), 0.1f);
}

TEST (StateChunk, MalformedValuesAreReadSafelyAndNotWrittenBack)
{
    QuorvaneAudioProcessor processor;
    // Each value tests a separate fallback. "abc" and the huge exponent do not parse, -1e308 lies
    // below the range, " +0.5 " parses once its spaces are trimmed, the unknown ID is skipped, and
    // 1e400 overflows a double.
    restore (processor, chunkOf (R"(<Quorvane version="2" lts="2749.9E9755859375">)"
                                 R"(<PARAM id="pb1push" value="abc"/><PARAM id="pb2push" value="-1e308"/>)"
                                 R"(<PARAM id="pb3push" value="2749.9E9755859375"/><PARAM id="pingain" value=" +0.5 "/>)"
                                 R"(<PARAM id="nosuchparameter" value="abc"/>)"
                                 R"(<Internal><PARAM id="povs" value="1e400"/></Internal></Quorvane>)"));

    auto& host = processor.getHostParameters();
    const auto defaultOf = [&] (const char* id)
    {
        auto* parameter = host.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getDefaultValue());
    };
    EXPECT_FLOAT_EQ (getRaw (host, ids::band1Push), defaultOf (ids::band1Push));
    // A value of -1e308 parses as a number, so it is clamped to the bottom of the range rather
    // than replaced by the default.
    EXPECT_FLOAT_EQ (getRaw (host, ids::band2Push), host.getParameter (ids::band2Push)->convertFrom0to1 (0.0f));
    EXPECT_FLOAT_EQ (getRaw (host, ids::band3Push), defaultOf (ids::band3Push));
    EXPECT_NEAR (getRaw (host, ids::inputGain), 0.5f, 1.0e-4f);
    // After the unparseable lts, the latency is 0.
    EXPECT_EQ (processor.getLatencySamples(), 0);

    // The next saved state holds what the parameters hold, as numbers.
    const auto saved = stateOf (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    for (auto* set : { xml.get(), xml->getChildByName ("Internal") })
    {
        ASSERT_NE (set, nullptr);
        for (auto* param : set->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");
            // Every saved value must parse whole with the same parser the restore uses, so nothing
            // unreadable from the input is carried forward.
            const auto value = tarvex::parseNumber (param->getStringAttribute ("value").toStdString());
            ASSERT_TRUE (value.has_value()) << id << " = " << param->getStringAttribute ("value");
            auto& parameters = set == xml.get() ? host : processor.getInternalParameters();
            ASSERT_NE (parameters.getParameter (id), nullptr) << id;
            // The saved number must equal what the parameter holds now, which for the bad inputs
            // means the default or the clamped value.
            EXPECT_FLOAT_EQ ((float) *value, getRaw (parameters, id.toRawUTF8())) << id;
        }
    }
}

TEST (StateChunk, NumbersAreParsedWhole)
{
    // Spaces around the number and one leading sign are accepted. Trailing letters, two signs, an
    // empty string and exponents beyond the range of double are not.
    const std::pair<const char*, std::optional<double>> cases[] = {
        { "0.25", 0.25 }, { " -3 ", -3.0 }, { "+1e3", 1000.0 }, { "1E-5", 1.0e-5 },
        { "", std::nullopt }, { "abc", std::nullopt }, { "12abc", std::nullopt }, { "++1", std::nullopt },
        { "-+1", std::nullopt }, { "2749.9E9755859375", std::nullopt }, { "1e400", std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (tarvex::parseNumber (text), expected) << text;
}

TEST (StateChunk, NonFiniteValuesRestoreAsDefaults)
{
    QuorvaneAudioProcessor processor;
    // These values are set away from the defaults first, so that a non-finite value which was
    // simply ignored would leave them in place and fail.
    setRaw (processor.getHostParameters(), ids::band12Crossover, 1000.0f);
    setRaw (processor.getHostParameters(), ids::wetGain, 0.5f);
    setRaw (processor.getInternalParameters(), ids::band23LinkOffset, 0.5f);

    restore (processor, chunkOf (R"(<Quorvane version="2"><PARAM id="pb12xf" value="nan"/><PARAM id="poutgain" value="inf"/>)"
                                 R"(<Internal><PARAM id="pb23loff" value="-nan"/></Internal></Quorvane>)"));

    // 125, 1 and 0 are the defaults that the test expects nan, inf and -nan to restore as.
    EXPECT_FLOAT_EQ (getRaw (processor.getHostParameters(), ids::band12Crossover), 125.0f);
    EXPECT_FLOAT_EQ (getRaw (processor.getHostParameters(), ids::wetGain), 1.0f);
    EXPECT_FLOAT_EQ (getRaw (processor.getInternalParameters(), ids::band23LinkOffset), 0.0f);
}
} // namespace quorvane
