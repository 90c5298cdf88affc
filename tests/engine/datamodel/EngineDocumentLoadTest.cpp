/*
 * Loads stored documents through loadDocumentTree into an AttachedDocument fixture and checks the
 * committed values the engine's nodes read afterwards. The order of calls matters:
 * loadDocumentTree swaps the tree, attachToTree with -1 binds the document to it and leaves a
 * reload pending, and a commit makes the values visible. Tests cover a hand-written current
 * document, refused documents, the mode document files, type ids of varying spellings, duplicate
 * assignment elements and a unit element without a type.
 */
#include "TarvexDocumentFixtures.h"

#include "catalogue/gain/DataModelLinearGainDevice.h"
#include "catalogue/sources/DataModelEnvelopeFollowerModSource.h"
#include "catalogue/sources/DataModelMacroModSource.h"
#include "datamodel/EngineDocumentFormat.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// A small current-format document: a gain device and a follower, the first two macros, a stored
// voice envelope, three assignments of which only the first resolves, stored MIDI sources the
// document must ignore, and elements no node reads.
const char* smallDocument = R"(
<Tarvex VERSION="58">
  <tarvex type="tarvexpreset" value="1" version="12">
    <prcat1 type="string" value="Dynamics"/>
    <enable type="bool" value="0"/>
    <limiter type="int" value="5"/>
    <latcomp type="int" value="1"/>
    <latms type="float" value="12.5"/>
    <outgain type="float" value="0.5"/>
    <control type="synthctrl" value="0">
      <polyphony type="int" value="2"/>
      <ctrlmode type="int" value="1"/>
    </control>
    <macromodsources type="container" value="-1" containedtype="modsource">
      <m1 type="modsource" value="1000">
        <name type="string" value="Band 1 Push"/>
        <uuid type="uuid" value="47a9622b5dba4cdb9879c5a1bbbee4cf"/>
        <midx type="int" value="0"/>
      </m1>
      <m2 type="modsource" value="1000">
        <name type="string" value="Band 2 Push"/>
        <uuid type="uuid" value="73b6593e7bab422b9956cbcc149dc353"/>
        <midx type="int" value="1"/>
      </m2>
    </macromodsources>
    <midimodsources type="container" value="-1" containedtype="modsource">
      <x type="modsource" value="2200"><uuid type="uuid" value="00000000000000000000000000000001"/></x>
    </midimodsources>
    <armodsources type="container" value="-1" containedtype="modsource">
      <ar type="modsource" value="100">
        <name type="string" value="Voice AR"/>
        <uuid type="uuid" value="aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"/>
      </ar>
    </armodsources>
    <modsources type="container" value="-1" containedtype="modsource">
      <f type="modsource" value="300">
        <name type="string" value="Band 1 Follower"/>
        <uuid type="uuid" value="bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"/>
        <reltime type="float" value="0.3"/>
        <inputsrc type="int" value="3"/>
      </f>
    </modsources>
    <devices type="container" value="0" containedtype="device">
      <g type="device" value="1500">
        <name type="string" value="Push"/>
        <uuid type="uuid" value="cccccccccccccccccccccccccccccccc"/>
        <row type="int" value="2"/>
        <col type="int" value="1"/>
        <gain type="modtarget" value="100">
          <name type="string" value="Gain"/>
          <uuid type="uuid" value="dddddddddddddddddddddddddddddddd"/>
          <gain type="float" value="0.25"/>
        </gain>
      </g>
    </devices>
    <modassignments type="container" value="-1" containedtype="modassignment">
      <a1 type="modassignment" value="1">
        <sourceuuid type="uuid" value="47a9622b5dba4cdb9879c5a1bbbee4cf"/>
        <secondaryuuid type="uuid" value="00000000000000000000000000000000"/>
        <targetuuid type="uuid" value="dddddddddddddddddddddddddddddddd"/>
        <amount type="float" value="0.5"/>
      </a1>
      <a2 type="modassignment" value="1">
        <sourceuuid type="uuid" value="aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"/>
        <targetuuid type="uuid" value="dddddddddddddddddddddddddddddddd"/>
        <amount type="float" value="1"/>
      </a2>
      <a3 type="modassignment" value="1">
        <sourceuuid type="uuid" value="73b6593e7bab422b9956cbcc149dc353"/>
        <targetuuid type="uuid" value="eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"/>
        <amount type="float" value="1"/>
      </a3>
    </modassignments>
  </tarvex>
  <PARAM id="macro0" value="0.2"/>
</Tarvex>)";

template <typename Unit>
const Unit& unitAt (const DataModelContainerBase& container, int index)
{
    // A reference dynamic_cast throws std::bad_cast on a type mismatch, so a wrong unit fails the
    // test with an exception rather than a null read.
    return dynamic_cast<const Unit&> (*container.getElement (index));
}
} // namespace

TEST (EngineDocumentLoad, AStoredDocumentBecomesCommittedValues)
{
    AttachedDocument doc;
    auto& document = doc.document;

    // The session's settings, which the load keeps.
    document.getLimiter().setValue (3);
    // Session settings set before loading, so the checks can tell the kept limiter 3 and enable on
    // from the stored 5 and off.
    document.getEnable().setValue (true);
    doc.commit();

    // Swaps the stored tree into doc.documentTree; the document is only rebound by the next line.
    ASSERT_TRUE (loadDocumentTree (doc.documentTree, juce::ValueTree::fromXml (smallDocument)));
    document.attachToTree (doc.documentTree, -1);
    // Attaching to a swapped tree leaves a reload pending until a later commit completes it.
    EXPECT_TRUE (document.reloadPending);

    // Nothing reaches the readers while the engine plays.
    EXPECT_FALSE (doc.commitWhile (false));
    // After commitStructureChanges, the second commitWhile, given true, succeeds and sets
    // resetAfterReload.
    document.commitStructureChanges();
    EXPECT_TRUE (doc.commitWhile (true));
    EXPECT_TRUE (document.resetAfterReload);

    // Limiter 3 and enable on come from the session; latcomp 1, latms 12.5, the category and
    // polyphony 2 come from the stored document.
    EXPECT_EQ (document.getLimiter().committedValue, 3);
    EXPECT_NEAR (document.limiterGain, 0.5011872f, 1.0e-6f);
    EXPECT_TRUE (document.getEnable().committedValue);
    EXPECT_EQ (document.getLatencyCompensation().committedValue, 1);
    EXPECT_EQ (document.getManualLatency().committedValue, 12.5f);
    EXPECT_EQ (document.getCategory (0).getValueVar().toString(), "Dynamics");
    EXPECT_EQ (document.getControl().getPolyphony().committedValue, 2);

    // The stored macros replace the document's; its own MIDI sources stay.
    const auto& macros = document.getMacroModSources().getCommittedTyped();
    // The two stored macros, with midx 0 and 1, replace the document's own macro set.
    ASSERT_EQ (macros.size(), 2u);
    EXPECT_EQ (dynamic_cast<const DataModelMacroModSource&> (*macros[1]).getMacroIndex().committedValue, 1);
    // The stored midimodsources container is dropped on upgrade, so the five MIDI sources are the
    // document's own, the one at index 3 having type id 2200.
    EXPECT_EQ (document.getMidiModSources().getCommittedTyped().size(), 5u);
    EXPECT_EQ (unitAt<DataModelModSourceBase> (document.getMidiModSources(), 3).typeInfo.typeId, 2200);

    ASSERT_EQ (document.getArModSources().getCommittedTyped().size(), 1u);
    // The unit keeps the stored tag ar, so it was built from the stored element.
    EXPECT_EQ (unitAt<DataModelUnitBase> (document.getArModSources(), 0).getTag().toString(), "ar");

    const auto& follower = unitAt<DataModelEnvelopeFollowerModSource> (document.getModSources(), 0);
    EXPECT_EQ (follower.getRelease().committedValue, 0.3f);
    EXPECT_EQ (follower.getInputSource().committedValue, 3);
    // The stored inputsrc 3 is read as a connection to mix bus 1.
    EXPECT_EQ (follower.getInputConnection (0), PortConnection::mixBus (1));
    EXPECT_EQ (follower.getAttack().committedValue, 0.001f); // not stored: its default

    const auto& gain = unitAt<DataModelLinearGainDevice> (document.getDevices(), 0);
    EXPECT_EQ (gain.getRow().committedValue, 2);
    EXPECT_EQ (gain.getCol().committedValue, 1);
    EXPECT_EQ (gain.getGain().gain.committedValue, 0.25f);
    // The gain unit's modtarget is the only target in the document, so getAllModTargets returns
    // just that one.
    EXPECT_EQ (document.getAllModTargets(), std::vector<DataModelModTargetBase*> { &gain.getGain() });

    // Only the assignment whose source and target exist is left.
    const auto& assignments = document.getModAssignments().getCommittedTyped();
    // a1's source is macro m1 and its target the gain modtarget, so it resolves. a2 and a3 are
    // dropped; a3's target uuid matches no target.
    ASSERT_EQ (assignments.size(), 1u);
    EXPECT_EQ (assignments[0]->getTag().toString(), "a1");
    EXPECT_EQ (assignments[0]->getAmount().committedValue, 0.5f);
    EXPECT_EQ (document.findModTargetByUuid (assignments[0]->getTargetUuid().committedValue), &gain.getGain());

    // Elements no node reads stay where they were.
    EXPECT_TRUE (document.getTree().getChildWithName ("outgain").isValid());
    EXPECT_TRUE (document.getControl().getTree().getChildWithName ("ctrlmode").isValid());
    // PARAM sits beside the document element in the outer tree and is kept too.
    EXPECT_TRUE (doc.documentTree.getChildWithName ("PARAM").isValid());
}

TEST (EngineDocumentLoad, ARefusedDocumentLeavesTheRunningOneAlone)
{
    AttachedDocument doc;
    doc.addDevice (1500);
    doc.commit();

    // runningTree keeps the object identity and runningCopy the content, so the checks catch both
    // a swap and an edit in place.
    const auto runningTree = doc.documentTree;
    const auto runningCopy = doc.documentTree.createCopy();

    // A version that is too new, a document element of the wrong type, and no document element at
    // all.
    for (const auto* xml : { R"(<Tarvex VERSION="59"><tarvex type="tarvexpreset" value="1"/></Tarvex>)",
                             R"(<Tarvex VERSION="58"><tarvex type="device" value="1"/></Tarvex>)",
                             R"(<Tarvex VERSION="58"/>)" })
    {
        SCOPED_TRACE (xml);
        EXPECT_FALSE (loadDocumentTree (doc.documentTree, juce::ValueTree::fromXml (xml)));
        EXPECT_EQ (doc.documentTree, runningTree);
        EXPECT_TRUE (doc.documentTree.isEquivalentTo (runningCopy));
        EXPECT_EQ (doc.document.getDevices().getNumElements(), 1);
        // A refused load also leaves no reload pending.
        EXPECT_FALSE (doc.document.reloadPending);
    }
}
// The product's mode documents, as stored: current already, they lose only their MIDI sources, and
// every assignment left after loading one resolves.
TEST (EngineDocumentLoad, TheModeDocumentsLoadUnchanged)
{
    // Lists the .xml files directly in the directory given by the build macro, not its subfolders;
    // the fixed count makes a missing or extra file fail.
    const auto files = juce::File (QUORVANE_MODE_DOCUMENTS_DIR).findChildFiles (juce::File::findFiles, false, "*.xml");
    ASSERT_EQ (files.size(), 9);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        const auto stored = juce::ValueTree::fromXml (file.loadFileAsString());

        auto upgraded = stored.createCopy();
        // upgradeDocument edits in place, so it works on a copy and stored stays as read.
        ASSERT_TRUE (upgradeDocument (upgraded));

        auto expected = stored.createCopy();
        auto expectedDocument = expected.getChildWithName ("tarvex");
        // Each file must hold a midimodsources container, and removing it must be the only
        // difference the upgrade makes.
        ASSERT_TRUE (expectedDocument.getChildWithName ("midimodsources").isValid());
        expectedDocument.removeChild (expectedDocument.getChildWithName ("midimodsources"), nullptr);
        EXPECT_TRUE (upgraded.isEquivalentTo (expected));

        AttachedDocument doc;
        // A separate copy is loaded, so neither stored nor the upgraded copy is touched by the
        // load.
        ASSERT_TRUE (loadDocumentTree (doc.documentTree, stored.createCopy()));
        doc.document.attachToTree (doc.documentTree, -1);
        doc.commit();
        // After attach and commit no reload is left pending.
        EXPECT_FALSE (doc.document.reloadPending);

        // Every mode document gives six macros, the document's five MIDI sources, and one unit per
        // element in modsources.
        EXPECT_EQ (doc.document.getMacroModSources().getCommittedTyped().size(), 6u);
        EXPECT_EQ (doc.document.getMidiModSources().getCommittedTyped().size(), 5u);
        EXPECT_EQ (doc.document.getModSources().getCommittedTyped().size(),
                   (size_t) doc.document.getModSources().getTree().getNumChildren());

        const auto& assignments = doc.document.getModAssignments().getCommittedTyped();
        EXPECT_FALSE (assignments.empty());

        // Each assignment kept by the load must resolve both its source and its target.
        for (const auto* assignment : assignments)
        {
            EXPECT_NE (doc.document.findModSourceByUuid (assignment->getSourceUuid().committedValue), nullptr);
            EXPECT_NE (doc.document.findModTargetByUuid (assignment->getTargetUuid().committedValue), nullptr);
        }
    }
}
} // namespace tarvex::test

namespace tarvex::test
{
namespace
{
// A Gain Lin element whose type id is spelled as given, with a stored name, row and gain.
juce::String gainElementXml (const juce::String& typeId)
{
    // Only the type id spelling varies; the stored name, row 4 and gain 0.125 let a check tell
    // this element from a default one.
    return R"(<g type="device" value=")" + typeId + R"(">
                <name type="string" value="Kept"/>
                <row type="int" value="4"/>
                <gain type="modtarget" value="100"><gain type="float" value="0.125"/></gain>
              </g>)";
}

juce::String documentWithDevices (const juce::String& devicesXml)
{
    // Version 58, so upgradeDocument runs no edit step on these devices.
    return R"(<Tarvex VERSION="58"><tarvex type="tarvexpreset" value="1">
                <devices type="container" value="-1" containedtype="device">)"
         + devicesXml + "</devices></tarvex></Tarvex>";
}

void expectStoredGainKept (const DataModelContainerBase& devices)
{
    // ASSERT macros here return from this helper only; the calling test goes on to its next part.
    ASSERT_EQ (devices.getNumElements(), 1);
    const auto* gain = dynamic_cast<const DataModelLinearGainDevice*> (devices.getElement (0));
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->getNameValue().getValueVar().toString(), "Kept");
    EXPECT_EQ (gain->getRow().committedValue, 4);
    EXPECT_EQ (gain->getGain().gain.committedValue, 0.125f);
    EXPECT_EQ (gain->getTree().getParent(), devices.getTree()); // its own element, not a default one
}
} // namespace

// However a stored type id is spelled, the unit built from it takes that element over, both when a
// document is loaded and when the element is added to a running one.
TEST (EngineDocumentLoad, AUnitKeepsItsElementWhateverTheSpellingOfItsTypeId)
{
    // A decimal part, a leading zero, spaces and a plus sign must all build the gain unit on its
    // stored element, whereas the upgrade steps compare type ids as text.
    for (const auto* spelling : { "1500", "1500.0", "01500", "1500 ", " 1500", "+1500" })
    {
        SCOPED_TRACE (juce::String ("\"") + spelling + "\"");

        // loaded goes through loadDocumentTree, attach and commit; added appends the element to a
        // running container and relies on the commit alone to pick it up.
        AttachedDocument loaded;
        ASSERT_TRUE (loadDocumentTree (loaded.documentTree, juce::ValueTree::fromXml (documentWithDevices (gainElementXml (spelling)))));
        loaded.document.attachToTree (loaded.documentTree, -1);
        loaded.commit();
        expectStoredGainKept (loaded.document.getDevices());

        AttachedDocument added;
        added.document.getDevices().getTree().appendChild (juce::ValueTree::fromXml (gainElementXml (spelling)), nullptr);
        added.commit();
        expectStoredGainKept (added.document.getDevices());
    }
}

// Attaching an element that is already in its container's element does not take it out and put it
// back: the container heard of the removal and dropped the element while it was still being
// attached (a use after free under the address sanitizer). Here a damaged pair of assignments of one
// name; they then go as any unusable assignment does.
TEST (EngineDocumentLoad, AnElementAlreadyInItsContainerIsNotDroppedWhileAttached)
{
    // Two elements named a2: one typed modassignment with no value, one with no properties at all.
    const auto document = R"(<Tarvex VERSION="58"><tarvex type="tarvexpreset" value="1">
                               <modassignments type="container" value="-1" containedtype="modassignment">
                                 <a2 type="modassignment"/><a2/>
                               </modassignments></tarvex></Tarvex>)";

    AttachedDocument loaded;
    ASSERT_TRUE (loadDocumentTree (loaded.documentTree, juce::ValueTree::fromXml (document)));
    loaded.document.attachToTree (loaded.documentTree, -1);
    loaded.commit();

    const auto& assignments = loaded.document.getModAssignments();
    // Both are unusable, so no unit is left and both elements are gone from the container's tree.
    EXPECT_EQ (assignments.getNumElements(), 0);
    EXPECT_EQ (assignments.getTree().getNumChildren(), 0);
}

TEST (EngineDocumentLoad, AUnitElementWithoutTypeIsRefusedWithAReason)
{
    // A device element with a value but no type property.
    const auto untyped = documentWithDevices (R"(<g value="1500"><name type="string" value="Kept"/></g>)");

    AttachedDocument doc;
    const auto runningTree = doc.documentTree;
    juce::String reason;
    // The optional third argument receives the reason for a refusal, and the running tree stays
    // the same object.
    EXPECT_FALSE (loadDocumentTree (doc.documentTree, juce::ValueTree::fromXml (untyped), &reason));
    EXPECT_EQ (doc.documentTree, runningTree);
    // The reason must quote the element name g and the missing property type.
    EXPECT_TRUE (reason.contains ("\"g\"") && reason.contains ("\"type\"")) << reason;

    // Added to a running document, it stays as it is, without a unit.
    const auto element = juce::ValueTree::fromXml (R"(<g value="1500"><name type="string" value="Kept"/></g>)");
    // Appended at run time, the untyped element is neither refused nor removed: no unit is built,
    // and it keeps its place and its stored name.
    doc.document.getDevices().getTree().appendChild (element, nullptr);
    doc.commit();
    EXPECT_EQ (doc.document.getDevices().getNumElements(), 0);
    EXPECT_EQ (element.getParent(), doc.document.getDevices().getTree());
    EXPECT_EQ (element.getChildWithName ("name")[DataModelIds::value].toString(), "Kept");
}

} // namespace tarvex::test
