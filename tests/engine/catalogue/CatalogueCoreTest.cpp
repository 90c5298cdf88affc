/*
 * Tests the catalogue's unit base classes through fixture devices and modulation sources built
 * straight from a type id and a tree, either empty or a stored element. They cover a new unit's
 * children, tag, layout ranges and switch, restoring and adopting stored trees, port connections,
 * latency, builder flags, runtime instances and target indexing, and the factories' refusal of
 * unknown ids. The type id passed in decides what the base reports, such as 3100's ports and name,
 * or the single instance shared across voices by source 300.
 */
#include "CatalogueFixtures.h"

#include "catalogue/DeviceFactory.h"
#include "catalogue/ModSourceFactory.h"
#include "datamodel/DataModelIds.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// A tag made fresh from a UUID: "c", then 36 characters of which 4 are dashes and the other 32 are
// lower-case hex digits.
bool isDashedUuidTag (const juce::Identifier& tag)
{
    const auto text = tag.toString();
    return text.startsWith ("c") && text.length() == 37 && text.substring (1).removeCharacters ("-").length() == 32
        && text.substring (1).removeCharacters ("-").containsOnly ("0123456789abcdef");
}
} // namespace

TEST (CatalogueCore, ANewDeviceStartsWithItsIdentityLayoutAndOnSwitch)
{
    FixtureDevice device (3100, emptyTree());

    // Identity and layout come first, then the switch, then the fixture's own parameter and two
    // targets in the order it adds them.
    EXPECT_EQ (childTags (device), juce::StringArray ({ "name", "uuid", "row", "col", "width", "height", "on", "amount", "drywet", "gain" }));
    EXPECT_TRUE (isDashedUuidTag (device.getTag())) << device.getTag().toString();
    EXPECT_EQ (device.getType(), "device");
    EXPECT_EQ (device.getValueVar(), juce::var (3100));
    EXPECT_EQ (device.getUpdateMode(), UpdateMode::afterChildren);
    EXPECT_EQ (device.getNodeRole(), NodeRole::unit);
    EXPECT_EQ (device.getNameValue().getNodeRole(), NodeRole::silent);
    EXPECT_EQ (device.getUuidValue().getUpdateMode(), UpdateMode::structural);
    EXPECT_EQ (device.getTypeName(), "2 Band Split");
    EXPECT_EQ (device.getTypeCategory(), "Filter");

    // Each layout value with its default, minimum and maximum; all four are structural and
    // invalidate only the graph.
    struct Layout { DataModelInt& value; int def, min, max; };
    for (const auto& l : { Layout { device.getRow(), 0, 0, 9 }, Layout { device.getCol(), 0, 0, 5 },
                           Layout { device.getWidth(), 1, 1, 6 }, Layout { device.getHeight(), 1, 1, 10 } })
    {
        SCOPED_TRACE (l.value.getTag().toString());
        EXPECT_EQ (l.value.committedValue, l.def);
        EXPECT_EQ (l.value.getMinValue(), l.min);
        EXPECT_EQ (l.value.getMaxValue(), l.max);
        EXPECT_EQ (l.value.getUpdateMode(), UpdateMode::structural);
        EXPECT_EQ (l.value.getInvalidationChannels(), std::vector<int> { InvalidationChannel::graph });
    }

    EXPECT_TRUE (device.getOn().committedValue);
    EXPECT_EQ (device.getOn().getCommitGates(), std::vector<int> { CommitGate::silenced });
    // The third argument makes the on switch live, so it waits for no gate at all.
    EXPECT_TRUE (FixtureDevice (3100, emptyTree(), true).getOn().getCommitGates().empty());

    EXPECT_EQ (device.portMeters.numInputs, 1);
    EXPECT_EQ (device.portMeters.numOutputs, 2);
    // A new device has no peak to take yet: on every port, input plus output peak comes to zero.
    for (int port = 0; port < DevicePortMeters::maxPorts; ++port)
        EXPECT_EQ (device.portMeters.takeInputPeak (port) + device.portMeters.takeOutputPeak (port), 0.0f);
}

TEST (CatalogueCore, AUnitBuiltForAnElementTakesItsTag)
{
    // Built for a stored element, the unit keeps that element's tag instead of making a fresh one.
    FixtureDevice device (1500, storedElement ("c1234", "device", 1500));
    EXPECT_EQ (device.getTag().toString(), "c1234");

    FixtureModSource source (300, emptyTree());
    EXPECT_TRUE (isDashedUuidTag (source.getTag()));
    EXPECT_EQ (source.getType(), "modsource");
    EXPECT_EQ (childTags (source), juce::StringArray ({ "name", "uuid", "input" }));
    EXPECT_EQ (source.outputValue, 0.0f);
}

TEST (CatalogueCore, RestoringTakesParametersButKeepsIdentityAndPlace)
{
    FixtureDevice device (1500, emptyTree());
    device.getRow().setValue (3);
    device.getCol().setValue (2);
    const auto uuid = device.getUuidValue().getValueVar();

    auto stored = storedElement ("c1", "device", 1500);
    for (auto element : { storedElement ("name", "string", "Stored"), storedElement ("uuid", "uuid", "00112233445566778899aabbccddeeff"),
                          storedElement ("row", "int", 7), storedElement ("col", "int", 4), storedElement ("width", "int", 2),
                          storedElement ("height", "int", 2), storedElement ("on", "bool", false), storedElement ("amount", "float", 0.25) })
        stored.appendChild (element, nullptr);

    auto storedMix = juce::ValueTree ("drywet", { { DataModelIds::type, "modtarget" }, { DataModelIds::value, 400 } });
    storedMix.appendChild (storedElement ("generic", "float", 0.75), nullptr);
    stored.appendChild (storedMix, nullptr);

    // The same stored element under id 1501, which is not this device's type.
    auto otherType = stored.createCopy();
    otherType.setProperty (DataModelIds::value, 1501, nullptr);
    device.restoreFromTree (otherType);
    // A tree of another type id is ignored: the name stays empty, amount keeps its default of 0.5
    // and the switch stays on.
    EXPECT_EQ (device.getNameValue().getValueVar().toString(), "");
    EXPECT_EQ (device.amount->getValueVar(), juce::var (0.5));
    EXPECT_EQ (device.getOn().getValueVar(), juce::var (true));

    // Of its own type: the name, switch, amount and the dry/wet target's value are taken.
    device.restoreFromTree (stored);
    EXPECT_EQ (device.getNameValue().getValueVar().toString(), "Stored");
    EXPECT_EQ (device.getOn().getValueVar(), juce::var (false));
    EXPECT_EQ (device.amount->getValueVar(), juce::var (0.25));
    EXPECT_EQ (device.mix->generic.getValueVar(), juce::var (0.75));
    EXPECT_EQ (device.gain->gain.getValueVar(), juce::var (1.0)); // no element: unchanged
    // The stored uuid, row 7, col 4, width 2 and height 2 are all ignored: the device keeps its
    // uuid, the row 3 and col 2 set above and the default size of 1.
    EXPECT_EQ (device.getUuidValue().getValueVar(), uuid);
    EXPECT_EQ (device.getRow().getValueVar(), juce::var (3));
    EXPECT_EQ (device.getCol().getValueVar(), juce::var (2));
    EXPECT_EQ (device.getWidth().getValueVar(), juce::var (1));
    EXPECT_EQ (device.getHeight().getValueVar(), juce::var (1));
}

TEST (CatalogueCore, AUnitAdoptsADocumentElementOnlyOfItsOwnTypeId)
{
    juce::ValueTree container ("devices");
    container.appendChild (storedElement ("c1", "device", 1501), nullptr);

    FixtureDevice device (1500, storedElement ("c1", "device", 1500));
    // The container's element has id 1501, so it is not adopted: the container still holds one
    // child, now the device's own tree with id 1500 and a bool on switch.
    device.attachToTree (container, -1);

    EXPECT_EQ (container.getNumChildren(), 1);
    EXPECT_EQ (device.getTree().getParent(), container);
    EXPECT_EQ (device.getTree()[DataModelIds::value], juce::var (1500));
    EXPECT_EQ (device.getTree().getChildWithName ("on")[DataModelIds::type], juce::var ("bool"));

    // An element of its own id is taken over as it stands.
    juce::ValueTree other ("devices");
    // Same tag and same id 1500, so this element becomes the device's tree, and amount reads its
    // stored 0.125.
    auto own = storedElement ("c1", "device", 1500);
    own.appendChild (storedElement ("amount", "float", 0.125), nullptr);
    other.appendChild (own, nullptr);
    device.attachToTree (other, -1);
    EXPECT_EQ (device.getTree(), own);
    EXPECT_EQ (device.amount->getValueVar(), juce::var (0.125));
}

TEST (CatalogueCore, DevicePortsConnectToTheGridUpToTheirCounts)
{
    FixtureDevice split (3100, emptyTree()); // 1 in, 2 out
    FixtureModSource follower (300, emptyTree());

    // Connection codes per port for type 3100: outputs 1 and 2, one input, zeros beyond; the
    // source has none anywhere.
    const int outputs[] = { 1, 2, 0, 0, 0, 0, 0, 0 };
    const int inputs[] = { 1, 0, 0, 0, 0, 0, 0, 0 };

    for (int port = 0; port < 8; ++port)
    {
        EXPECT_EQ (split.getOutputConnection (port), outputs[port]) << port;
        EXPECT_EQ (split.getInputConnection (port), inputs[port]) << port;
        EXPECT_EQ (follower.getInputConnection (port), PortConnection::none);
        EXPECT_EQ (follower.getOutputConnection (port), PortConnection::none);
        // Channels of an input port and an output port add up to 4 on every one of the 8 ports,
        // connected or not.
        EXPECT_EQ (split.getInputPortChannels (port) + split.getOutputPortChannels (port), 4);
    }
}

TEST (CatalogueCore, LatencyInSamplesFollowsTheRate)
{
    FixtureDevice device (3100, emptyTree());
    // No latency by default; 48 ms at 48000 Hz is 48 * 48, 2304 samples, and twice the rate
    // doubles it.
    EXPECT_EQ (device.getLatencySamples (48000.0), 0.0);

    device.latencyMs = 48.0;
    EXPECT_DOUBLE_EQ (device.getLatencySamples (48000.0), 2304.0);
    EXPECT_DOUBLE_EQ (device.getLatencySamples (96000.0), 4608.0);
}

TEST (CatalogueCore, BuilderFlagsOfDevicesAndSources)
{
    FixtureDevice device (1500, emptyTree());
    FixtureModSource source (100, emptyTree());

    // Flags both kinds share, then those only devices set, checked through the common base.
    for (const DataModelUnitBase* unit : { (DataModelUnitBase*) &device, (DataModelUnitBase*) &source })
    {
        EXPECT_TRUE (unit->hasResettableState() && unit->hasUpdateCommand() && unit->publishesToUi() && unit->typeFlagA());
        EXPECT_FALSE (unit->receivesNoteOn() || unit->receivesNoteOff() || unit->receivesKey() || unit->receivesTempo());
        EXPECT_FALSE (unit->isSharedAcrossVoices());
    }

    EXPECT_TRUE (device.clampsOutputs() && device.tracksOutputPeaks() && device.typeFlagB());
    EXPECT_FALSE (source.clampsOutputs() || source.tracksOutputPeaks() || source.typeFlagB() || source.isBipolar());
    EXPECT_FALSE (device.hasSampleError());
}

TEST (CatalogueCore, RuntimeInstancesAreCappedAndTrimmedFromTheEnd)
{
    FixtureDevice device (1500, emptyTree());

    // Asking for 7 instances makes only 4, numbered 0 to 3 as they are created.
    device.resizeRuntimeInstances (7);
    EXPECT_EQ (device.getNumRuntimeInstances(), 4);
    EXPECT_EQ (device.runtimeUnits.created, 4);

    auto* first = device.getRuntimeInstance (0);
    auto* second = device.getRuntimeInstance (1);
    // Shrinking removes from the end, 3 then 2, and leaves the first two untouched.
    device.resizeRuntimeInstances (2);
    EXPECT_EQ (device.runtimeUnits.destroyed, (std::vector<int> { 3, 2 }));
    EXPECT_EQ (device.getRuntimeInstance (0), first);
    EXPECT_EQ (device.getRuntimeInstance (1), second);
    EXPECT_EQ (device.getRuntimeInstance (3), nullptr);
    // Indexes outside the instances, high or negative, give null.
    EXPECT_EQ (device.getRuntimeInstance (-1), nullptr);

    device.resizeRuntimeInstances (3); // grows by creating only the missing one
    EXPECT_EQ (device.runtimeUnits.created, 5);

    // A negative count empties the list from the end: the instances left are 0, 1 and 4, so they
    // go as 4, 1, 0.
    device.resizeRuntimeInstances (-1);
    EXPECT_EQ (device.getNumRuntimeInstances(), 0);
    EXPECT_EQ (device.runtimeUnits.destroyed, (std::vector<int> { 3, 2, 4, 1, 0 }));
}

TEST (CatalogueCore, ASharedUnitServesEveryVoiceFromItsOneInstance)
{
    FixtureModSource shared (300, emptyTree());
    EXPECT_TRUE (shared.isSharedAcrossVoices());
    // Before any instance exists even voice 0 gets null.
    EXPECT_EQ (shared.getRuntimeInstance (0), nullptr);

    shared.resizeRuntimeInstances (1);
    // One instance serves every voice index, up to 3 here.
    for (int voice = 0; voice < 4; ++voice)
        EXPECT_EQ (shared.getRuntimeInstance (voice), shared.getRuntimeInstance (0));
    EXPECT_NE (shared.getRuntimeInstance (3), nullptr);
}

TEST (CatalogueCore, TargetsAreIndexedInTheOrderTheyAreAdded)
{
    FixtureDevice device (1500, emptyTree());

    // The device's two targets, numbered in the order createParameters adds them, each owned by
    // the device.
    ASSERT_EQ (device.getModTargets().size(), 2u);
    EXPECT_EQ (device.getModTargets()[0], device.mix.get());
    EXPECT_EQ (device.mix->getIndex(), 0);
    EXPECT_EQ (device.gain->getIndex(), 1);
    EXPECT_EQ (device.gain->getOwner(), &device);
    EXPECT_EQ (device.mix->getNameValue().getValueVar().toString(), "Dry/Wet");
    EXPECT_EQ (device.gain->getNameValue().getValueVar().toString(), "Gain");

    FixtureModSource source (410, emptyTree());
    std::vector<DataModelModTargetBase*> all { source.input.get() };
    // Appends after what the vector already holds, keeping the source's input first.
    device.appendModTargetsTo (all);
    EXPECT_EQ (all, (std::vector<DataModelModTargetBase*> { source.input.get(), device.mix.get(), device.gain.get() }));

    EXPECT_EQ (device.findModTargetByUuid (device.gain->getUuidValue().getUuid()), device.gain.get());
    // A uuid belonging to another unit's target finds nothing here.
    EXPECT_EQ (device.findModTargetByUuid (source.input->getUuidValue().getUuid()), nullptr);
}

TEST (CatalogueCore, FactoriesCreateNothingForIdsWithoutAClass)
{
    // Each id here, 0 and 12345 included, has no class in its factory, so both factories return
    // null.
    EXPECT_EQ (createDevice (1502, emptyTree()), nullptr);
    EXPECT_EQ (createDevice (0, emptyTree()), nullptr);
    EXPECT_EQ (createModSource (0, emptyTree()), nullptr);
    EXPECT_EQ (createModSource (12345, emptyTree()), nullptr);
}
} // namespace tarvex::test
