/*
 * Drives the TarvexCore facade through the Engine and SmallDocument fixtures. The flow checked is
 * load, find a device by name and its modulation target by key, add a control source aimed at that
 * target, set its value, prepare, and render until playing. The Facade fixture also checks that
 * host values come from PARAM elements and that refused data leaves the loaded state untouched.
 * Further checks show that only sources added through the facade accept values, and that bad
 * indices and names yield -1.
 */
#include "EngineFixtures.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace TC = tarvexlib::TarvexCore;

namespace
{
// The last sample of channel 0, read once the whole block has run.
float levelOf (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getSample (0, buffer.getNumSamples() - 1);
}
} // namespace

TEST (TarvexCore, OutputFollowsTheHostsControlSource)
{
    Engine engine;
    ASSERT_TRUE (engine.load (SmallDocument {}));

    // The device is found by display name and then its target by key; a -1 device index makes the
    // target lookup return -1 too.
    const int gainTarget = TC::findModTargetIndex (engine.holder, TC::findDeviceIndex (engine.holder, "Gain"), "gain");
    ASSERT_GE (gainTarget, 0);
    // Returns the new source's index, or -1 when no source was added.
    const int control = TC::addMacroControl (engine.holder, gainTarget);
    ASSERT_GE (control, 0);

    // Nothing before prepare and a take-over.
    EXPECT_EQ (engine.block().getMagnitude (0, 512), 0.0f);

    // The value is set after prepare, and renderUntilPlaying runs blocks until the engine plays
    // the loaded document.
    engine.prepare();
    ASSERT_TRUE (TC::setMacroValue (engine.holder, control, 0.25f));
    ASSERT_TRUE (engine.renderUntilPlaying());

    for (const float value : { 0.25f, 0.75f, 0.5f })
    {
        ASSERT_TRUE (TC::setMacroValue (engine.holder, control, value));

        // Forty blocks give the gain time to settle on the new value before measuring.
        for (int i = 0; i < 40; ++i)
            engine.block();

        const auto out = engine.block (512, 0.5f);
        // With a 0.5 input the output is 0.5 times the value, for example 0.375 for 0.75.
        EXPECT_NEAR (levelOf (out), 0.5f * value, 1.0e-4f) << value;
        // Sample 100 of channel 1 shows the right channel, and a point earlier in the block, carry
        // the same level.
        EXPECT_NEAR (out.getSample (1, 100), 0.5f * value, 1.0e-4f) << value;
    }
}
// A stored type id need not be written in plain decimal: the units adopt their elements (this
// load used to crash while the containers took the loaded elements over) and the engine plays.
TEST (TarvexCore, ADocumentWithUnusualTypeIdSpellingsLoadsAndPlays)
{
    auto xml = SmallDocument {}.toXml();
    // Three device type ids are rewritten with a leading zero, a decimal fraction and surrounding
    // spaces; each must still resolve to its device.
    xml = xml.replace ("type=\"device\" value=\"1000\"", "type=\"device\" value=\"01000\"")
              .replace ("type=\"device\" value=\"1500\"", "type=\"device\" value=\"1500.0\"")
              .replace ("type=\"device\" value=\"1100\"", "type=\"device\" value=\" 1100 \"");

    Engine engine;
    ASSERT_TRUE (engine.load (binaryDocument (xml)));
    // All three devices survive the load.
    EXPECT_EQ (engine.holder->dataModel->getDevices().getNumElements(), 3);

    const int gainTarget = TC::findModTargetIndex (engine.holder, TC::findDeviceIndex (engine.holder, "Gain"), "gain");
    ASSERT_GE (gainTarget, 0);
    const int control = TC::addMacroControl (engine.holder, gainTarget);
    ASSERT_TRUE (TC::setMacroValue (engine.holder, control, 0.5f));
    engine.prepare();
    ASSERT_TRUE (engine.renderUntilPlaying());

    for (int i = 0; i < 40; ++i)
        engine.block();

    // A 0.5 input times a 0.5 control gives 0.25.
    EXPECT_NEAR (levelOf (engine.block (512, 0.5f)), 0.25f, 1.0e-4f);
}

namespace
{
struct Facade : ::testing::Test
{
    TC::InstanceHolder& holder() { return engine.holder; }
    TarvexDataModel& document() { return *engine.holder->dataModel; }
    int numModSources() { return document().getModSources().getNumElements(); }

    DataModelCoreMacroModSource* coreMacroAt (int index)
    {
        // Null when the source at index is not a Core Macro source.
        return dynamic_cast<DataModelCoreMacroModSource*> (document().getModSources().getElement (index));
    }

    Engine engine;
};

void expectHostValues (const HostValues& values, float dry, float wet, float output = 1.0f)
{
    EXPECT_EQ (values.dryGain, dry);
    EXPECT_EQ (values.wetGain, wet);
    EXPECT_EQ (values.outputGain, output);
}
} // namespace

TEST_F (Facade, ControlValuesComeFromTheDocumentsParamElements)
{
    struct Case
    {
        juce::String params;
        float dry, wet, output;
    };

    // With no PARAM the defaults are dry 0, wet 1. Below 0.5, drywet keeps dry at 1 and makes wet
    // twice the value (0.25 gives 0.5); above 0.5, wet stays 1 and dry falls (0.75 gives 0.5); -3
    // ends at wet 0. Of two drywet entries the later wins. An outvol of 2 leaves output at 1, and
    // neither a valueless outvol nor a volume PARAM overrides 0.3.
    const Case cases[] {
        { {}, 0.0f, 1.0f, 1.0f },
        { param ("drywet", "0.25"), 1.0f, 0.5f, 1.0f },
        { param ("drywet", "0.5"), 1.0f, 1.0f, 1.0f },
        { param ("drywet", "0.75"), 0.5f, 1.0f, 1.0f },
        { param ("drywet", "-3"), 1.0f, 0.0f, 1.0f },
        { param ("drywet", "0.75") + param ("drywet", "0.25"), 1.0f, 0.5f, 1.0f },
        { param ("outvol", "2"), 0.0f, 1.0f, 1.0f },
        { param ("outvol", "0.3") + "<PARAM id=\"outvol\"/>" + param ("volume", "0.1"), 0.0f, 1.0f, 0.3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.params);
        SmallDocument stored;
        stored.params = c.params;
        ASSERT_TRUE (engine.load (stored));
        expectHostValues (engine.holder->documentHostValues, c.dry, c.wet, c.output);
    }

    SmallDocument stored;
    stored.params = param ("macro0", "0.5") + param ("macro5", "1.5") + param ("trgthreshoff", "0.1") + param ("trgthreshon", "0.9");
    ASSERT_TRUE (engine.load (stored));
    const auto& values = engine.holder->documentHostValues;
    // macro5's 1.5 comes back as 1, and the macros with no PARAM stay 0.
    EXPECT_EQ (values.macro, (std::array<float, 6> { 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f }));
    EXPECT_EQ (values.triggerOffThreshold, 0.1f);
    EXPECT_EQ (values.triggerOnThreshold, 0.9f);

    // A later document without them starts from the defaults again.
    ASSERT_TRUE (engine.load (SmallDocument {}));
    EXPECT_EQ (engine.holder->documentHostValues.macro[0], 0.0f);
    // The trigger-on default is 0.6.
    EXPECT_EQ (engine.holder->documentHostValues.triggerOnThreshold, 0.6f);
}

TEST_F (Facade, RefusedDataChangesNothing)
{
    SmallDocument first;
    first.params = param ("drywet", "0.25");
    ASSERT_TRUE (engine.load (first));
    const auto targets = engine.holder->modTargets;
    ASSERT_FALSE (targets.empty());

    SmallDocument tooNew, tooOld;
    tooNew.version = 59;
    tooOld.version = 6;
    const auto plainXml = tooNew.toXml();

    // The refused inputs are a newer version, an older version, XML without the binary wrapper,
    // truncated XML and four zero bytes.
    for (const auto& blob : { tooNew.toBinary(), tooOld.toBinary(), juce::MemoryBlock (plainXml.toRawUTF8(), plainXml.getNumBytesAsUTF8()),
                              binaryDocument ("<Tarvex VERSION=\"58\"><tarvex"), juce::MemoryBlock (4, true) })
    {
        EXPECT_FALSE (engine.load (blob));
        EXPECT_EQ (engine.holder->modTargets, targets);
        // These are still the first document's values for drywet 0.25.
        expectHostValues (engine.holder->documentHostValues, 1.0f, 0.5f);
        EXPECT_EQ (TC::findDeviceIndex (holder(), "Gain"), 1);
    }

    // A null pointer with a nonzero size is refused as well.
    EXPECT_FALSE (TC::loadDocument (holder(), nullptr, 100));
}

TEST_F (Facade, OnlyAddedControlSourcesAreDriven)
{
    SmallDocument stored;
    stored.coreMacroSources = 3;
    ASSERT_TRUE (engine.load (stored));
    // The document's three sources fill indices 0 to 2, which is the last built-in index.
    ASSERT_EQ (engine.holder->lastBuiltInModSourceIndex, 2);

    // The document's own sources, even of the Core Macro type, are never driven.
    for (const int index : { -1, 0, 2, 3 })
        EXPECT_FALSE (TC::setMacroValue (holder(), index, 0.3f)) << index;

    const int gainTarget = TC::findModTargetIndex (holder(), 1, "gain");
    // The added source takes the next index, 3.
    EXPECT_EQ (TC::addMacroControl (holder(), gainTarget), 3);
    ASSERT_EQ (numModSources(), 4);

    EXPECT_TRUE (TC::setMacroValue (holder(), 3, 0.3f));
    EXPECT_EQ ((float) coreMacroAt (3)->controlValue, 0.3f);
    EXPECT_TRUE (TC::setMacroValue (holder(), 3, 1.7f));
    EXPECT_EQ ((float) coreMacroAt (3)->controlValue, 1.7f) << "stored unclamped";
    // Index 4 is past the last source.
    EXPECT_FALSE (TC::setMacroValue (holder(), 4, 0.3f));

    // Its assignment drives the target with amount 1.
    const auto& assignments = document().getModAssignments();
    // The new assignment is appended at the end of the list.
    const auto* assignment = dynamic_cast<DataModelModAssignment*> (assignments.getElement (assignments.getNumElements() - 1));
    ASSERT_NE (assignment, nullptr);
    EXPECT_EQ (assignment->getSourceUuid().getUuid(), coreMacroAt (3)->getUuidValue().getUuid());
    EXPECT_EQ (assignment->getTargetUuid().getUuid(), engine.holder->modTargets[(size_t) gainTarget]->getUuidValue().getUuid());
    // The assignment has no secondary source.
    EXPECT_TRUE (assignment->getSecondaryUuid().getUuid().isNull());
    EXPECT_EQ ((float) assignment->getAmount().getValueVar(), 1.0f);

    // A new load drops the added source.
    ASSERT_TRUE (engine.load (stored));
    // Reloading removes the added source, so index 3 no longer accepts values.
    EXPECT_FALSE (TC::setMacroValue (holder(), 3, 0.3f));
}

TEST_F (Facade, BadIndicesAndNamesFindNothing)
{
    SmallDocument stored;
    stored.coreMacroSources = 2;
    ASSERT_TRUE (engine.load (stored));

    const int numTargets = (int) engine.holder->modTargets.size();
    const int sources = numModSources();
    const int assignments = document().getModAssignments().getNumElements();

    // Both -1 and one past the end fall outside the target list, and neither adds a source or an
    // assignment.
    for (const int index : { -1, numTargets })
        EXPECT_EQ (TC::addMacroControl (holder(), index), -1) << index;

    EXPECT_EQ (numModSources(), sources);
    EXPECT_EQ (document().getModAssignments().getNumElements(), assignments);

    // The devices are in document order: Gain at 1, Stereo Out at 2.
    EXPECT_EQ (TC::findDeviceIndex (holder(), "Stereo Out"), 2);
    EXPECT_EQ (TC::findDeviceIndex (holder(), "Nowhere"), -1);
    EXPECT_EQ (TC::findModSourceIndex (holder(), "Own 1"), 1);
    EXPECT_EQ (TC::findModSourceIndex (holder(), "Gain"), -1);

    for (const int device : { -1, 3 })
        EXPECT_EQ (TC::findModTargetIndex (holder(), device, "gain"), -1) << device;

    // Device 0 has no target keyed gain.
    EXPECT_EQ (TC::findModTargetIndex (holder(), 0, "gain"), -1);
    EXPECT_EQ (TC::findModTargetIndex (holder(), 1, "Gain"), -1) << "keys, not display names";

    auto* gain = dynamic_cast<DataModelDeviceBase*> (document().getDevices().getElement (1));
    ASSERT_NE (gain, nullptr);
    // The returned index is a position among the device's children.
    const int on = TC::findBoolParameterIndex (holder(), gain, "on");
    ASSERT_GE (on, 0);
    EXPECT_EQ (gain->getChildren()[(size_t) on]->getTag().toString(), "on");
    // The uuid child is not a switch, so it yields -1.
    EXPECT_EQ (TC::findBoolParameterIndex (holder(), gain, "uuid"), -1);
    EXPECT_EQ (TC::findBoolParameterIndex (holder(), gain, "name"), -1) << "not a switch";
}

TEST_F (Facade, TheFirstOfTwoDevicesWithOneNameIsFound)
{
    ASSERT_TRUE (engine.load (SmallDocument {}));
    auto& devices = document().getDevices();
    dynamic_cast<DataModelDeviceBase&> (*devices.getElement (0)).getNameValue().setValue ("Twin");
    dynamic_cast<DataModelDeviceBase&> (*devices.getElement (2)).getNameValue().setValue ("Twin");

    // The lookup returns the first match in document order.
    EXPECT_EQ (TC::findDeviceIndex (holder(), "Twin"), 0);
}
} // namespace tarvex::test
