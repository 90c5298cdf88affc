/*
 * Builds an OSC send modulation source through the factory from an empty tree and checks what a
 * new one reports: its type texts, behaviour flags, child tags, single modulation target,
 * evaluation rate, three text settings and connection status labels. The texts start only in the
 * live tree and reach their committed copies when commitValueChanges is called on each. The
 * connection status is driven by assigning the connectionState field directly.
 */
#include "engine/datamodel/DocumentFixtures.h"

#include "catalogue/ModSourceFactory.h"
#include "catalogue/sources/DataModelOSCSenderModSource.h"
#include "runtime/RuntimeState.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (DataModelOSCSenderModSource, ParametersFlagsAndTexts)
{
    // Type id 11000 must yield this class, or the reference dynamic_cast on the next line throws
    // std::bad_cast and fails the test; holder keeps the source alive for the whole test.
    const auto holder = createModSource (11000, emptyTree());
    auto& osc = dynamic_cast<DataModelOSCSenderModSource&> (*holder);

    EXPECT_EQ (osc.getTypeName(), "OSC Send");
    EXPECT_EQ (osc.getTypeDescription(), "Sends modulation data via OSC");
    EXPECT_EQ (osc.getTypeCategory(), "Unknown");
    EXPECT_EQ (osc.getLatencyMs(), 0.0);

    const RuntimeState state (1);
    EXPECT_FALSE (osc.isSharedAcrossVoices());
    EXPECT_TRUE (osc.receivesNoteOn() && osc.receivesTempo());
    EXPECT_TRUE (osc.hasResettableState() && osc.hasProcess (state) && osc.hasUpdateCommand() && osc.publishesToUi());
    EXPECT_FALSE (osc.receivesNoteOff() || osc.receivesKey() || osc.clampsOutputs() || osc.tracksOutputPeaks());
    // Each of the first four ports reports connection 0 on a new source.
    for (int port = 0; port < 4; ++port)
        EXPECT_EQ (osc.getInputConnection (port), 0);

    auto tags = childTags (osc);
    // The first two child tags are the name and uuid that each source carries; the rest must match
    // this order exactly.
    tags.removeRange (0, 2);
    EXPECT_EQ (tags, juce::StringArray ({ "input", "evalrate", "rcvip", "rcvport", "oscaddr" }));

    ASSERT_EQ (osc.getModTargets().size(), 1u);
    const auto& input = osc.getInput();
    EXPECT_EQ (osc.getModTargets()[0], &input);
    EXPECT_EQ (input.getNameValue().getValueVar().toString(), "Input");
    EXPECT_EQ (input.generic.getDefaultValue(), 0.0f);
    EXPECT_EQ (input.generic.getMinValue(), 0.0f);
    EXPECT_EQ (input.generic.getMaxValue(), 1.0f);
    EXPECT_EQ (input.generic.getInterval(), 0.001f);

    const auto& rate = osc.getEvaluationRate();
    EXPECT_EQ (rate.getMode(), DataModelTimeSource::rateMode);
    EXPECT_EQ (rate.getTimeValue().getDefaultValue(), 50.0f);
    EXPECT_EQ (rate.getTimeValue().getMinValue(), 0.0f);
    EXPECT_EQ (rate.getTimeValue().getMaxValue(), 1000.0f);
    EXPECT_EQ (rate.getTimeValue().getInterval(), 0.001f);
    // In rate mode the result is the 50 Hz default, and the argument 120 leaves it unchanged.
    EXPECT_EQ (rate.getRateHz (120.0), 50.0);

    // The texts are in the tree at once and reach the committed copies at the first value pass.
    struct Text { DataModelString& value; const char* expected; };
    for (const auto& t : { Text { osc.getReceiverAddress(), "127.0.0.1" }, Text { osc.getReceiverPort(), "1337" },
                           Text { osc.getOscAddress(), "/tarvex/mod" } })
    {
        EXPECT_EQ (t.value.getValueVar().toString(), t.expected);
        EXPECT_EQ (t.value.committedValue, "");
        EXPECT_TRUE (t.value.getCommitGates().empty());
        t.value.commitValueChanges();
        EXPECT_EQ (t.value.committedValue, t.expected);
    }

    // A new source's default connection state reports an empty status; each assigned state then
    // has its own label.
    EXPECT_EQ (osc.getConnectionStatus(), "");
    osc.connectionState = DataModelOSCSenderModSource::ConnectionState::disconnected;
    EXPECT_EQ (osc.getConnectionStatus(), "Disonnected");
    osc.connectionState = DataModelOSCSenderModSource::ConnectionState::connected;
    EXPECT_EQ (osc.getConnectionStatus(), "Connected");
}
} // namespace tarvex::test
