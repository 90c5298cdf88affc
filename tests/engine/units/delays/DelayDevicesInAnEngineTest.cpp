/*
 * Loads each delay type into a small engine document in place of its gain device, plays a sine
 * offline, and checks that the output stays finite and audible. It then checks that a fixed delay
 * marked as latency reports its length to the host.
 */
#include "engine/runtime/EngineFixtures.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// The small engine document with its gain device replaced by a device of the given type, given
// the extra stored children.
juce::MemoryBlock documentWith (int typeId, const juce::String& children = {})
{
    // The children go right after the device's opening tag, ahead of its own children; if that
    // text is not in the document, replace changes nothing and the gain device stays.
    return binaryDocument (SmallDocument().toXml().replace ("type=\"device\" value=\"1500\">",
                                                            "type=\"device\" value=\"" + juce::String (typeId) + "\">" + children));
}
} // namespace

// Each delay type loads from a document, builds and plays in an engine, offline as a renderer runs.
TEST (DelayDevicesInAnEngine, EachTypePlaysFromADocument)
{
    const std::pair<int, const char*> rows[] {
        { 5000, "<stmode type=\"int\" value=\"1\"/><filtertpe type=\"int\" value=\"8\"/><feedback type=\"modtarget\" value=\"400\"><generic type=\"float\" value=\"0.6\"/></feedback>" },
        { 5010, "<shift type=\"modtarget\" value=\"400\"><generic type=\"float\" value=\"50\"/></shift>" },
        { 5100, "<repon type=\"modtarget\" value=\"800\"><switch type=\"float\" value=\"1\"/></repon><drywet type=\"modtarget\" value=\"400\"><generic type=\"float\" value=\"0.5\"/></drywet>" },
        { 5200, "<dlytime type=\"float\" value=\"5\"/>" },
        { 5300, "<fbmode type=\"int\" value=\"2\"/><delaytaps type=\"container\" value=\"0\" containedtype=\"mtdelaytap\">"
                "<t1 type=\"mtdelaytap\" value=\"1\"><taptime type=\"timesource\" value=\"0\"><tval type=\"float\" value=\"0.1\"/></taptime>"
                "<tapfb type=\"float\" value=\"0.5\"/></t1></delaytaps>" },
        { 5400, "<rate type=\"modtarget\" value=\"400\"><generic type=\"float\" value=\"50\"/></rate>" },
    };

    for (const auto& [typeId, children] : rows)
    {
        SCOPED_TRACE (typeId);
        Engine engine;
        ASSERT_TRUE (engine.load (documentWith (typeId, children)));
        engine.prepare (48000.0, 512, 2, true);

        float peak = 0.0f;
        for (int block = 0; block < 200; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            // The phase runs on across blocks from block * 512 + i, so the sine stays continuous
            // at 0.5 amplitude.
            for (int i = 0; i < 512; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, 0.5f * std::sin (0.03f * (float) (block * 512 + i)));

            engine.process (buffer);

            // An ASSERT here returns from the whole test, so a non-finite sample skips every type
            // after it.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));

            peak = std::max (peak, buffer.getMagnitude (0, 512));
        }

        EXPECT_GT (peak, 0.1f);
        // Four is eight times the input's peak, which bounds feedback building up.
        EXPECT_LT (peak, 4.0f);
    }
}

TEST (DelayDevicesInAnEngine, FixedDelayStandsInAsLatency)
{
    Engine engine;
    // With dlyislat on, the engine is asked to report the delay time as latency.
    ASSERT_TRUE (engine.load (documentWith (5200, "<dlytime type=\"float\" value=\"250\"/><dlyislat type=\"bool\" value=\"1\"/>")));
    engine.prepare (48000.0, 512, 2, true);

    const auto out = engine.block();
    quorvane::test::pumpMessages (5);
    // 250 ms at 48 kHz is 12000 samples.
    EXPECT_EQ (engine.latencies, std::vector<int> { 12000 });
    EXPECT_EQ (out.getSample (0, 511), 0.0f) << "the input is still in the line";
}
} // namespace tarvex::test
