/*
 * Tests the top-level preset document: its fixed children in order, with their types, update
 * modes, gates and invalidation channels, and its default sources with their fixed uuids. It also
 * covers the limiter setting and the gain it gives, when commit gates open, how a load holds
 * values until silence and asks for one reset, and the single pre-filter audition. Further tests
 * show how removing or adding units prunes mod assignments, and that a value pass allocates
 * nothing. AttachedDocument attaches the document to a tree for the tests that commit.
 */
#include "TarvexDocumentFixtures.h"

#include "catalogue/sources/DataModelEnvelopeFollowerModSource.h"
#include "catalogue/sources/DataModelMacroModSource.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// Reads a node's value as text, for the names and uuids compared below.
juce::String textOf (const DataModelBase& node)
{
    return node.getValueVar().toString();
}
} // namespace

TEST (TarvexDataModel, ANewDocumentHasItsFixedChildrenInOrder)
{
    const TarvexDataModel document;

    EXPECT_EQ (document.getTag().toString(), "tarvex");
    EXPECT_EQ (document.getType(), "tarvexpreset");
    EXPECT_EQ (document.getNodeRole(), NodeRole::recordsChildren);
    EXPECT_EQ (document.getUpdateMode(), UpdateMode::afterChildren);
    EXPECT_EQ (document.getInvalidationChannels(), std::vector<int> { InvalidationChannel::document });

    struct Row
    {
        const char* key;
        const char* type;
        int updateMode;
        std::vector<int> gates, channels;
    };

    const std::vector<int> none;
    // Each child's tag, type, update mode, commit gates and invalidation channels, in the order
    // the document keeps them. Gates and channels are compared as plain int vectors.
    const Row rows[] {
        { "prcat1", "string", UpdateMode::immediate, none, none },
        { "prcat2", "string", UpdateMode::immediate, none, none },
        { "prcat3", "string", UpdateMode::immediate, none, none },
        { "prdesc", "string", UpdateMode::immediate, none, none },
        { "enable", "bool", UpdateMode::immediate, none, none },
        { "oversampling", "int", UpdateMode::structural, { 0 }, { 8 } },
        { "limiter", "int", UpdateMode::immediate, { 0 }, none },
        { "latcomp", "int", UpdateMode::structural, none, { 7 } },
        { "latms", "float", UpdateMode::structural, none, { 7 } },
        { "control", "synthctrl", UpdateMode::immediate, none, none },
        { "macromodsources", "container", UpdateMode::structural, none, { 3 } },
        { "midimodsources", "container", UpdateMode::structural, none, { 3 } },
        { "armodsources", "container", UpdateMode::structural, { 0 }, { 3 } },
        { "modsources", "container", UpdateMode::structural, none, { 3 } },
        { "devices", "container", UpdateMode::structural, { 0 }, { 4 } },
        { "modassignments", "container", UpdateMode::structural, none, { 5 } },
    };

    const auto& children = document.getChildren();
    ASSERT_EQ (children.size(), std::size (rows));

    for (size_t i = 0; i < children.size(); ++i)
    {
        SCOPED_TRACE (rows[i].key);
        EXPECT_EQ (children[i]->getTag().toString(), rows[i].key);
        EXPECT_EQ (children[i]->getType(), rows[i].type);
        EXPECT_EQ (children[i]->getUpdateMode(), rows[i].updateMode);
        EXPECT_EQ (children[i]->getCommitGates(), rows[i].gates);
        EXPECT_EQ (children[i]->getInvalidationChannels(), rows[i].channels);
    }

    // The three categories and the description are silent nodes.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (document.getCategory (i).getNodeRole(), NodeRole::silent);

    EXPECT_EQ (document.getDescription().getNodeRole(), NodeRole::silent);
    // Defaults: enabled, latency compensation 2 ("Auto" in the text table below), and manual
    // latency up to 1000.
    EXPECT_TRUE (document.getEnable().committedValue);
    EXPECT_EQ (document.getLatencyCompensation().committedValue, 2);
    EXPECT_EQ (document.getManualLatency().getMaxValue(), 1000.0f);

    // The macro, MIDI and AR containers start filled with 6, 5 and 1 default sources; the others
    // start empty.
    EXPECT_EQ (document.getMacroModSources().getNumElements(), 6);
    EXPECT_EQ (document.getMidiModSources().getNumElements(), 5);
    EXPECT_EQ (document.getArModSources().getNumElements(), 1);
    EXPECT_EQ (document.getModSources().getNumElements(), 0);
    EXPECT_EQ (document.getDevices().getNumElements(), 0);
    EXPECT_EQ (document.getModAssignments().getNumElements(), 0);
}

TEST (TarvexDataModel, DefaultSourcesHaveTheirNamesAndFixedUuids)
{
    const TarvexDataModel document;

    // Macro i is named "Macro i+1", holds index i and carries the fixed uuid at position i.
    const char* macroUuids[] { "47a9622b5dba4cdb9879c5a1bbbee4cf", "73b6593e7bab422b9956cbcc149dc353",
                               "0592ed55661340599fed1fcd16a540a8", "e1f469221743417db43230917a335b70",
                               "91196e52c82e40d588d058a7c85a130e", "c61897d433644085b22563173f628b55" };

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        const auto& macro = dynamic_cast<const DataModelMacroModSource&> (*document.getMacroModSources().getElement (i));
        EXPECT_EQ (textOf (macro.getNameValue()), "Macro " + juce::String (i + 1));
        EXPECT_EQ ((int) macro.getMacroIndex().getValueVar(), i);
        EXPECT_EQ (textOf (macro.getUuidValue()), macroUuids[i]);
        EXPECT_TRUE (macro.getTag().toString().startsWith ("c"));
    }

    struct Midi
    {
        int typeId;
        const char* name;
        const char* uuid;
    };

    // The five MIDI sources in order, each with its type id, name and fixed uuid.
    const Midi midi[] { { 2000, "Velocity", "1f1b47cb1d5e47ec97f05a5daed143f3" }, { 2050, "Key", "3025f97acb1749299955dd4dd4f2bf98" },
                        { 2100, "PitchBend", "c0a650eeadc04646a1429a8447d7cf2a" }, { 2200, "CC", "27bb9671918f43caa8924ac3d5f9c520" },
                        { 2300, "Gate", "fb4bfd062431460697b02645633efda0" } };

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        const auto& source = dynamic_cast<const DataModelModSourceBase&> (*document.getMidiModSources().getElement (i));
        EXPECT_EQ (source.typeInfo.typeId, midi[i].typeId);
        EXPECT_EQ (textOf (source.getNameValue()), midi[i].name);
        EXPECT_EQ (textOf (source.getUuidValue()), midi[i].uuid);
    }

    // The AR source, type 100, is only required to have some non-null uuid, not a fixed one.
    const auto& ar = dynamic_cast<const DataModelModSourceBase&> (*document.getArModSources().getElement (0));
    EXPECT_EQ (ar.typeInfo.typeId, 100);
    EXPECT_EQ (textOf (ar.getNameValue()), "Voice AR");
    EXPECT_FALSE (ar.getUuidValue().getUuid().isNull());
}

TEST (TarvexDataModel, TheDocumentElementCarriesTheFormatVersion)
{
    AttachedDocument doc;
    const auto element = doc.documentTree.getChildWithName ("tarvex");
    ASSERT_EQ (element, doc.document.getTree());
    // The document's element sits under "tarvex" in the attached tree, stores format version 58
    // and has one child per row of the first test.
    EXPECT_EQ ((int) element["version"], 58);
    EXPECT_EQ (element.getNumChildren(), 16);
}

TEST (TarvexDataModel, TheLimiterSettingGivesTheOutputLimiterGain)
{
    AttachedDocument doc;

    // The first value pass runs in silence and commits the default "+24dB".
    EXPECT_NEAR (doc.document.limiterGain, 15.848933f, 15.848933f * 1.0e-6f);

    // Each setting's gain is 10^(dB/20) of its text: −24 dB gives 0.0631, −6 dB 0.501, 0 dB 1 and
    // +12 dB 3.98, while "Off" gives 0. The tolerances are relative, so setting 0 must give
    // exactly 0.
    const std::pair<int, float> settings[] { { 0, 0.0f }, { 1, 0.0630957f }, { 3, 0.5011872f }, { 4, 1.0f }, { 6, 3.9810719f } };

    for (const auto& [setting, gain] : settings)
    {
        SCOPED_TRACE (setting);
        doc.document.getLimiter().setValue (setting);
        doc.commitWhile (true);
        EXPECT_NEAR (doc.document.limiterGain, gain, gain * 1.0e-6f);
    }

    // Back at 0 dB the gain is exactly 1, not just near it.
    doc.document.getLimiter().setValue (4);
    doc.commitWhile (true);
    EXPECT_EQ (doc.document.limiterGain, 1.0f);
}

TEST (TarvexDataModel, SettingsReadAsText)
{
    const std::pair<int, const char*> oversampling[] { { 0, "Off" }, { 1, "2x" }, { 2, "4x" } };
    for (const auto& [value, text] : oversampling)
        EXPECT_EQ (TarvexDataModel::oversamplingToText (value), text);

    const char* limiter[] { "Off", "-24dB", "-12dB", "-6dB", "+0dB", "+6dB", "+12dB", "+24dB" };
    for (int value = 0; value < 8; ++value)
        EXPECT_EQ (TarvexDataModel::limiterToText (value), limiter[value]);

    const char* compensation[] { "Off", "Manual", "Auto" };
    for (int value = 0; value < 3; ++value)
        EXPECT_EQ (TarvexDataModel::latencyCompensationToText (value), compensation[value]);

    const TarvexDataModel document;
    EXPECT_EQ (document.getOversampling().getTextForValue (2), "4x");
    EXPECT_EQ (document.getLimiter().getTextForValue (7), "+24dB");
    EXPECT_EQ (document.getLatencyCompensation().getTextForValue (1), "Manual");
}

TEST (TarvexDataModel, GatesOpenBySilenceAuditionAndBlocking)
{
    struct Case
    {
        bool silenced, audition, blocking;
        bool gate0, gate1;
    };

    // The silenced gate opens when the engine is silenced or the pass is blocking. The
    // auditionInactive gate opens when no audition is active, the engine is silenced or the pass
    // is blocking. Channel 5 is never ready.
    const Case cases[] {
        { true, true, false, true, true },
        { false, false, false, false, true },
        { false, true, false, false, false },
        { false, true, true, true, true },
    };

    TarvexDataModel document;

    for (const auto& c : cases)
    {
        document.engineSilenced = c.silenced;
        document.auditionActive = c.audition;
        EXPECT_EQ (document.isChannelReady (CommitGate::silenced, c.blocking), c.gate0);
        EXPECT_EQ (document.isChannelReady (CommitGate::auditionInactive, c.blocking), c.gate1);
        EXPECT_FALSE (document.isChannelReady (5, c.blocking));
    }
}

TEST (TarvexDataModel, AChangeHeldAtAGateIsReportedAsPending)
{
    AttachedDocument doc;

    // Setting 2 is held at a gate: the pass reports the change as pending, and the limiter keeps
    // its default 7 until a pass with true.
    doc.document.getLimiter().setValue (2);
    EXPECT_TRUE (doc.commitWhile (false));
    EXPECT_TRUE (doc.document.gatePending);
    EXPECT_EQ (doc.document.getLimiter().committedValue, 7);

    EXPECT_TRUE (doc.commitWhile (true));
    EXPECT_FALSE (doc.document.gatePending);
    EXPECT_EQ (doc.document.getLimiter().committedValue, 2);
}

TEST (TarvexDataModel, AfterALoadValuesWaitForSilenceAndResetOnce)
{
    AttachedDocument doc;
    EXPECT_FALSE (doc.document.reloadPending);

    // Attaching again is what a load does.
    doc.document.attachToTree (doc.documentTree, -1);
    // Attaching marks a reload as pending and as needing a reset.
    EXPECT_TRUE (doc.document.reloadPending);
    EXPECT_TRUE (doc.document.reloadNeedsReset);

    doc.document.getEnable().setValue (false);

    // While the reload waits, the pass returns false and commits nothing, so enable stays on.
    EXPECT_FALSE (doc.commitWhile (false));
    EXPECT_FALSE (doc.document.resetAfterReload);
    EXPECT_TRUE (doc.document.getEnable().committedValue);

    // The first pass that goes through commits the held value and raises resetAfterReload. The
    // next pass lowers it again, so the reset is asked for once.
    EXPECT_TRUE (doc.commitWhile (true));
    EXPECT_TRUE (doc.document.resetAfterReload);
    EXPECT_FALSE (doc.document.getEnable().committedValue);

    EXPECT_TRUE (doc.commitWhile (true));
    EXPECT_FALSE (doc.document.resetAfterReload);

    // A blocking pass does not wait for silence.
    doc.document.attachToTree (doc.documentTree, -1);
    doc.document.engineSilenced = false;
    EXPECT_TRUE (doc.document.commitChanges (true));
    EXPECT_TRUE (doc.document.resetAfterReload);
}

TEST (TarvexDataModel, OnePreFilterAuditionAtATime)
{
    AttachedDocument doc;
    // Type-300 mod sources carry a pre-filter audition flag, as the control does.
    auto& first = *doc.addModSource (300)->getPreFilterAudition();
    auto& second = *doc.addModSource (300)->getPreFilterAudition();
    auto& control = doc.document.getControl().getPreFilterAudition();

    const auto isOn = [] (const DataModelBool& value) { return static_cast<bool> (value.getValueVar()); };

    // Turning one on turns off whichever was on before, the control's flag included.
    control.setValue (true);
    EXPECT_TRUE (isOn (control));

    first.setValue (true);
    EXPECT_TRUE (isOn (first));
    EXPECT_FALSE (isOn (control));

    second.setValue (true);
    EXPECT_TRUE (isOn (second));
    EXPECT_FALSE (isOn (first));

    control.setValue (true);
    EXPECT_TRUE (isOn (control));
    EXPECT_FALSE (isOn (second));

    // Switching one off switches nothing on.
    control.setValue (false);
    EXPECT_FALSE (isOn (first) || isOn (second) || isOn (control));
}

TEST (TarvexDataModel, RemovingAUnitRemovesItsAssignmentsInTheSameCall)
{
    AttachedDocument doc;
    auto* device = doc.addDevice (1500);
    auto* other = doc.addDevice (1500);
    const auto macro1 = uuidOf (*doc.document.findModSourceByUuid (DataModelUuid::parse ("47a9622b5dba4cdb9879c5a1bbbee4cf")));

    doc.addAssignment (macro1, uuidOf (*other->getModTargets()[0]));
    doc.addAssignment (macro1, uuidOf (*device->getModTargets()[0]));
    auto& assignments = doc.document.getModAssignments();
    // Index 1 selects the assignment to the unit about to be removed.
    assignments.setSelectedIndex (1);
    ASSERT_EQ (assignments.getNumElements(), 2);

    // removeUnit takes out the device and, within the same call, the assignment that targets it,
    // from both the container and its tree.
    AttachedDocument::removeUnit (doc.document.getDevices(), *device);

    ASSERT_EQ (assignments.getNumElements(), 1);
    EXPECT_EQ (assignments.getTree().getNumChildren(), 1);
    // Cleared first: left alone, the container would have moved the selection to the survivor.
    EXPECT_EQ (assignments.getSelectedIndex(), -1);
}

TEST (TarvexDataModel, AssignmentsAreCheckedWhenUnitsComeAndGoNotWhenAssignmentsDo)
{
    AttachedDocument doc;
    const auto* device = doc.addDevice (1500);
    const auto target = uuidOf (*device->getModTargets()[0]);
    const auto voiceAr = uuidOf (dynamic_cast<DataModelUnitBase&> (*doc.document.getArModSources().getElement (0)));
    const auto macro2 = DataModelUuid::parse ("73b6593e-7bab-422b-9956-cbcc149dc353");
    auto& assignments = doc.document.getModAssignments();

    // The AR envelope and missing targets are not found; adding such assignments removes nothing.
    doc.addAssignment (voiceAr, target);
    doc.addAssignment (macro2, juce::Uuid());
    doc.addAssignment (macro2, target);
    EXPECT_EQ (assignments.getNumElements(), 3);

    // Adding a unit prunes the assignments whose source or target is not found: the AR source and
    // the null target go, and macro2 → target stays.
    doc.addModSource (300);
    ASSERT_EQ (assignments.getNumElements(), 1);
    const auto& kept = dynamic_cast<DataModelModAssignment&> (*assignments.getElement (0));
    EXPECT_EQ (kept.getSourceUuid().getUuid(), macro2);

    // Nor is a target of a unit outside "devices" and "modsources".
    const auto outside = createModSource (101, emptyTree());
    doc.document.getMacroModSources().addElement (outside.get());
    doc.addAssignment (macro2, uuidOf (*outside->getModTargets()[0]));
    ASSERT_EQ (assignments.getNumElements(), 2);
    doc.addModSource (300);
    EXPECT_EQ (assignments.getNumElements(), 1);
}

TEST (TarvexDataModel, LookUpsSearchTheirContainersInOrder)
{
    AttachedDocument doc;
    const auto* first = doc.addDevice (1500);
    const auto* second = doc.addDevice (1501);
    const auto* follower = doc.addModSource (300);

    // The targets come from the devices in container order; the follower adds none to the list.
    EXPECT_EQ (doc.document.getAllModTargets(), (std::vector<DataModelModTargetBase*> { first->getModTargets()[0], second->getModTargets()[0] }));
    EXPECT_EQ (doc.document.findModTargetByUuid (uuidOf (*second->getModTargets()[0])), second->getModTargets()[0]);
    EXPECT_EQ (doc.document.findModTargetByUuid (juce::Uuid::null()), nullptr);

    EXPECT_EQ (doc.document.findModSourceByUuid (uuidOf (*follower)), follower);
    // Sources are found in the MIDI container, uuids parse with hyphens, and the AR source is not
    // found.
    EXPECT_EQ (doc.document.findModSourceByUuid (DataModelUuid::parse ("fb4bfd06-2431-4606-97b0-2645633efda0")),
               doc.document.getMidiModSources().getElement (4));
    EXPECT_EQ (doc.document.findModSourceByUuid (uuidOf (dynamic_cast<DataModelUnitBase&> (*doc.document.getArModSources().getElement (0)))),
               nullptr);
    EXPECT_EQ (doc.document.findModSourceByUuid (juce::Uuid::null()), nullptr);
}
// The audio thread's value pass over the whole document: gates, the reload bracket, the limiter
// and the settings and sources it commits, with nothing allocated or freed.
TEST (TarvexDataModel, TheValuePassAllocatesNothing)
{
    AttachedDocument doc;
    doc.addDevice (1500);
    doc.addModSource (300);
    // Commit the added units and release what earlier passes retired, so the counted passes start
    // with only the reload and the three new values pending.
    doc.commit();
    doc.document.getRetireList().releaseAll();

    doc.document.attachToTree (doc.documentTree, -1);
    doc.document.getLimiter().setValue (2);
    doc.document.getEnable().setValue (false);
    doc.document.getControl().getPolyphony().setValue (3);

    {
        const quorvane::test::AllocationCounter counter;
        // With false the reload waits; with true everything commits and resets; a further pass
        // follows, and none of them allocates.
        EXPECT_FALSE (doc.commitWhile (false));
        EXPECT_TRUE (doc.commitWhile (true));
        EXPECT_TRUE (doc.commitWhile (false));
        EXPECT_EQ (counter.allocations(), 0);
    }

    EXPECT_EQ (doc.document.getLimiter().committedValue, 2);
    EXPECT_FALSE (doc.document.getEnable().committedValue);
}
} // namespace tarvex::test
