/*
 * Checks the engine's document format functions against hand-built XML. upgradeDocument accepts or
 * refuses an outer element by its VERSION and its first tarvex element, then runs the edit steps
 * above that version in place. The other functions checked are copyTreeContents, loadDocumentTree
 * (which swaps a stored document into the running tree) and parseBinaryDocument. The helpers above
 * the tests wrap a document body in an outer element and pull elements back out for the checks.
 * One shared body, allStepsBody, gives every step something to change, so the version alone
 * decides which edits appear.
 */
#include "DocumentFixtures.h"

#include "datamodel/EngineDocumentFormat.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarvex::test
{
namespace
{
// An outer element of a version around a document element holding the given XML.
juce::ValueTree engineDocument (const juce::String& version, const juce::String& body)
{
    // The outer VERSION attribute is what upgradeDocument judges. The inner element carries type
    // tarvexpreset and a value, which the first test shows a document element needs. The body is
    // spliced in as raw text, so it must be well-formed XML or fromXml yields an invalid tree.
    return juce::ValueTree::fromXml ("<Tarvex VERSION=\"" + version + "\"><tarvex type=\"tarvexpreset\" value=\"1\" version=\"12\">"
                                     + body + "</tarvex></Tarvex>");
}

juce::String devicesContaining (const juce::String& units)
{
    // Wraps units in a container whose containedtype is device; the container guard case shows the
    // device steps edit only inside such a container.
    return "<devices type=\"container\" value=\"-1\" containedtype=\"device\">" + units + "</devices>";
}

juce::ValueTree documentOf (const juce::ValueTree& outer)
{
    // Returns the first child named tarvex, the one upgradeDocument edits, or an invalid tree if
    // there is none.
    return outer.getChildWithName ("tarvex");
}

juce::ValueTree firstDevice (const juce::ValueTree& outer)
{
    // Chained lookups on an invalid ValueTree give invalid trees rather than failing, so a missing
    // container shows up as a failed expectation, not a crash.
    return documentOf (outer).getChildWithName ("devices").getChild (0);
}

juce::ValueTree lastChild (const juce::ValueTree& element)
{
    // Steps append their elements at the end, so many checks read the last child. With no children
    // the index is -1 and an invalid tree comes back.
    return element.getChild (element.getNumChildren() - 1);
}

juce::String valueText (const juce::ValueTree& element)
{
    // Reads the value as text, so a check can tell "6010" from "6010.0" or an untouched value from
    // a rewritten one.
    return element["value"].toString();
}

juce::String typeText (const juce::ValueTree& element)
{
    return element["type"].toString();
}

// Every step at once: something for each to change.
const char* allStepsBody = R"(
    <control type="synthctrl" value="0"><ctrlmode type="int" value="2"/></control>
    <limiter type="int" value="2"/>
    <devices type="container" value="-1" containedtype="device">
      <d1 type="device" value="6010"><pitch type="float" value="3"/></d1>
      <d2 type="device" value="9000"><thresh type="float" value="-20.5"/></d2>
      <d3 type="device" value="5200"><dlytime type="int" value="40"/></d3>
      <d4 type="device" value="8000"><snorm type="bool" value="1"/></d4>
      <d5 type="device" value="3150"><crossfreqlow type="float" value="250"/></d5>
      <d6 type="device" value="9500"/>
      <d7 type="device" value="4000"><filtertpe type="int" value="8"/></d7>
      <d8 type="device" value="6030"><oc1gain type="modtarget" value="600"><name type="string" value="Gain"/></oc1gain></d8>
      <d9 type="device" value="1900"><crshmde type="int" value="1"/></d9>
    </devices>
    <modsources type="container" value="-1" containedtype="modsource">
      <s1 type="modsource" value="200"><gain type="modtarget" value="400"><name type="string" value="Gain"/></gain></s1>
    </modsources>)";
} // namespace

TEST (EngineDocumentFormat, OnlyOuterElementsOfAcceptedVersionsWithADocumentPass)
{
    struct Case
    {
        const char* xml;
        bool accepted;
    };

    // Versions 7 through 58 pass, including 58.9, while 59, 6, text, a negative number and a
    // missing VERSION fail. The outer element must be named Tarvex, and its tarvex child must have
    // type tarvexpreset and a value. In the last case the tarvexpreset element has another name
    // and the tarvex one has neither type nor value, so neither counts.
    const Case cases[] {
        { R"(<Tarvex VERSION="58"><tarvex type="tarvexpreset" value="1"/></Tarvex>)", true },
        { R"(<Tarvex VERSION="7"><tarvex type="tarvexpreset" value="1"/></Tarvex>)", true },
        { R"(<Tarvex VERSION="58.9"><tarvex type="tarvexpreset" value="1"/></Tarvex>)", true },
        { R"(<Tarvex VERSION="59"><tarvex type="tarvexpreset" value="1"/></Tarvex>)", false },
        { R"(<Tarvex VERSION="6"><tarvex type="tarvexpreset" value="1"/></Tarvex>)", false },
        { R"(<Tarvex VERSION="abc"><tarvex type="tarvexpreset" value="1"/></Tarvex>)", false },
        { R"(<Tarvex VERSION="-58"><tarvex type="tarvexpreset" value="1"/></Tarvex>)", false },
        { R"(<Tarvex><tarvex type="tarvexpreset" value="1"/></Tarvex>)", false },
        { R"(<Other VERSION="58"><tarvex type="tarvexpreset" value="1"/></Other>)", false },
        // No document element a document could take over.
        { R"(<Tarvex VERSION="58"/>)", false },
        { R"(<Tarvex VERSION="58"><tarvex type="synthctrl" value="1"/></Tarvex>)", false },
        { R"(<Tarvex VERSION="58"><tarvex type="tarvexpreset"/></Tarvex>)", false },
        { R"(<Tarvex VERSION="58"><other type="tarvexpreset" value="1"/><tarvex value="1"/></Tarvex>)", false },
    };

    for (const auto& c : cases)
    {
        // Names the XML of a failing case in the output, since the loop otherwise reports only the
        // line of the expectation.
        SCOPED_TRACE (c.xml);
        auto outer = juce::ValueTree::fromXml (c.xml);
        EXPECT_EQ (upgradeDocument (outer), c.accepted);
    }

    // A default ValueTree has no object behind it, so this checks that an invalid input is refused
    // rather than read.
    juce::ValueTree invalid;
    EXPECT_FALSE (upgradeDocument (invalid));
}

TEST (EngineDocumentFormat, ACurrentDocumentOnlyLosesItsFirstMidiSources)
{
    // Version 58 is the newest accepted, so no edit step runs. The extra elements show the only
    // change is dropping the first midimodsources: a second one, outgain and a PARAM beside the
    // document element all stay.
    auto outer = engineDocument ("58", juce::String (allStepsBody)
                                           + R"(<midimodsources type="container" value="-1" containedtype="modsource" n="1"/>
                                                <midimodsources type="container" value="-1" containedtype="modsource" n="2"/>
                                                <outgain type="float" value="0.5"/>)");
    outer.appendChild (juce::ValueTree ("PARAM", { { "id", "macro0" }, { "value", "0.25" } }), nullptr);

    // The expected tree is deep-copied before the upgrade and edited by hand. isEquivalentTo then
    // compares properties and children in order, so any other edit or reordering fails.
    auto expected = outer.createCopy();
    auto expectedDocument = documentOf (expected);
    expectedDocument.removeChild (expectedDocument.getChildWithName ("midimodsources"), nullptr);

    ASSERT_TRUE (upgradeDocument (outer));
    EXPECT_TRUE (outer.isEquivalentTo (expected));
    // The survivor is the container marked n=2, which shows only the first match is removed.
    EXPECT_EQ ((int) documentOf (outer).getChildWithName ("midimodsources")["n"], 2);
}

TEST (EngineDocumentFormat, TheOldestDocumentRunsEveryStepInOrder)
{
    // Version 7 is the oldest accepted, so every step runs; each check below reads one step's
    // result from allStepsBody.
    auto outer = engineDocument ("7", allStepsBody);
    ASSERT_TRUE (upgradeDocument (outer));

    const auto document = documentOf (outer);
    const auto devices = document.getChildWithName ("devices");

    // Shifted choices are stored as floating values, which the typed values read alike.
    EXPECT_EQ ((double) document.getChildWithName ("control").getChildWithName ("ctrlmode")["value"], 3.0);
    // Worked numbers: ctrlmode 2 becomes 3 and limiter 2 becomes 5. The control mode off and
    // limiter off cases show that a zero stays zero.
    EXPECT_EQ ((double) document.getChildWithName ("limiter")["value"], 5.0);

    // Became a "Pitch Shift" whose new "algo" the later step sets to "Spectral".
    const auto pitch = devices.getChildWithName ("d1");
    // 6010 is rewritten to 6015, and the algo child appended by that step is the one the later
    // step sets to 1, being the only algo child here.
    EXPECT_EQ (valueText (pitch), "6015");
    EXPECT_EQ (lastChild (pitch).getType().toString(), "algo");
    EXPECT_EQ (typeText (lastChild (pitch)), "int");
    EXPECT_EQ ((int) lastChild (pitch)["value"], 1);

    // The 9000 unit's float thresh becomes a modtarget, and its child named generic keeps the
    // stored -20.5.
    const auto threshold = devices.getChildWithName ("d2").getChildWithName ("thresh");
    EXPECT_EQ (typeText (threshold), "modtarget");
    EXPECT_EQ ((double) threshold.getChildWithName ("generic")["value"], -20.5);

    // The stored int dlytime of 40 comes back typed float.
    EXPECT_EQ (typeText (devices.getChildWithName ("d3").getChildWithName ("dlytime")), "float");
    // The 8000 unit's stored snorm value 1 is carried by an element named snormleg.
    EXPECT_EQ ((int) devices.getChildWithName ("d4").getChildWithName ("snormleg")["value"], 1);
    // The crossover becomes a modtarget valued 500 whatever its old frequency; the band split case
    // shows the 250 moving into a freq child.
    EXPECT_EQ (valueText (devices.getChildWithName ("d5").getChildWithName ("crossfreqlow")), "500");
    // d6 had no children and a missing element reads as 0, so a tpe of 1 means the step added one.
    EXPECT_EQ ((int) devices.getChildWithName ("d6").getChildWithName ("tpe")["value"], 1);
    // Filter type 8 becomes 10, 9000 and beyond untouched here.
    EXPECT_EQ ((int) devices.getChildWithName ("d7").getChildWithName ("filtertpe")["value"], 10);
    // The oc1gain target's name is renamed from Gain to Oct1 Gain.
    EXPECT_EQ (valueText (devices.getChildWithName ("d8").getChildWithName ("oc1gain").getChildWithName ("name")), "Oct1 Gain");
    // Decimator mode 1 becomes 0.
    EXPECT_EQ ((int) devices.getChildWithName ("d9").getChildWithName ("crshmde")["value"], 0);

    // The gain target of the general modsources container is renamed from Gain to Depth.
    const auto lfoGainName = document.getChildWithName ("modsources").getChild (0).getChildWithName ("gain").getChildWithName ("name");
    EXPECT_EQ (valueText (lfoGainName), "Depth");

    // Added as a switch, made a choice at the end; the manual latency follows it.
    const auto n = document.getNumChildren();
    // latcomp and latms end up after all of the body's children: latcomp as an int choice of 0,
    // then latms as a float.
    EXPECT_EQ (document.getChild (n - 2).getType().toString(), "latcomp");
    EXPECT_EQ (typeText (document.getChild (n - 2)), "int");
    EXPECT_EQ ((int) document.getChild (n - 2)["value"], 0);
    EXPECT_EQ (document.getChild (n - 1).getType().toString(), "latms");
    EXPECT_EQ (typeText (document.getChild (n - 1)), "float");
}

TEST (EngineDocumentFormat, ADocumentRunsOnlyTheStepsAboveItsVersion)
{
    // Version 43 lies between the steps: those at or below it are skipped, those above it run.
    auto outer = engineDocument ("43", allStepsBody);
    // A second, unupgraded tree gives the before state, since outer is edited in place.
    auto untouched = engineDocument ("43", allStepsBody);
    ASSERT_TRUE (upgradeDocument (outer));

    const auto document = documentOf (outer);
    const auto before = documentOf (untouched);

    // The body lacks latcomp and latms, so both lookups give invalid trees. Two invalid trees
    // compare equivalent, so this also shows nothing was appended.
    for (const auto* key : { "control", "latcomp", "latms" })
        EXPECT_TRUE (document.getChildWithName (key).isEquivalentTo (before.getChildWithName (key))) << key;

    for (const auto* key : { "d2", "d3" })
        EXPECT_TRUE (document.getChildWithName ("devices").getChildWithName (key).isEquivalentTo (
            before.getChildWithName ("devices").getChildWithName (key))) << key;

    // "FFT Shift" stays: "Pitch Shift" steps do not see it.
    EXPECT_EQ (valueText (firstDevice (outer)), "6010");
    EXPECT_EQ (firstDevice (outer).getNumChildren(), 1);

    // The Depth rename and the limiter shift both lie above 43, so they run.
    EXPECT_EQ (valueText (document.getChildWithName ("modsources").getChild (0).getChildWithName ("gain").getChildWithName ("name")), "Depth");
    EXPECT_EQ ((int) document.getChildWithName ("limiter")["value"], 5);
}

TEST (EngineDocumentFormat, EachStepEditsWhatItShould)
{
    struct Case
    {
        const char* name;
        const char* version;
        juce::String body;
        std::function<void (const juce::ValueTree& document)> check;
    };

    // device and child read the first unit of the devices container, which each device case puts
    // first.
    const auto device = [] (const juce::ValueTree& document) { return document.getChildWithName ("devices").getChild (0); };
    const auto child = [device] (const juce::ValueTree& document, const char* key) { return device (document).getChildWithName (key); };

    const Case cases[] {
        { "control mode off", "7", R"(<control type="synthctrl" value="0"><ctrlmode type="int" value="0"/></control>)",
          [] (const juce::ValueTree& d) { EXPECT_EQ (valueText (d.getChildWithName ("control").getChild (0)), "0"); } },
        { "only int choices shift", "7", R"(<control type="synthctrl" value="0"><ctrlmode type="bool" value="1"/></control><limiter type="float" value="2"/>)",
          [] (const juce::ValueTree& d)
          {
              // A bool ctrlmode and a float limiter keep their values: only int-typed choices are
              // shifted.
              EXPECT_EQ (valueText (d.getChildWithName ("control").getChild (0)), "1");
              EXPECT_EQ (valueText (d.getChildWithName ("limiter")), "2");
          } },
        { "fft shift", "31", devicesContaining (R"(<d type="device" value="6010"><algo type="int" value="1"/></d>)"),
          [&] (const juce::ValueTree& d)
          {
              // Appended without looking for the old one; the later step sets the first.
              EXPECT_EQ (device (d).getNumChildren(), 2);
              // The stored algo, already 1, keeps index 0 and is the one the later step sets; the
              // appended algo at the end stays 0.
              EXPECT_EQ ((int) device (d).getChild (0)["value"], 1);
              EXPECT_EQ ((int) lastChild (device (d))["value"], 0);
          } },
        { "type ids as text", "31", devicesContaining (R"(<d type="device" value="6010.0"/><e type="modsource" value="6010"/>)"),
          [&] (const juce::ValueTree& d)
          {
              // Type ids are compared as text: "6010.0" is not matched, and the element with 6010
              // is typed modsource, not device, so neither gets an algo child.
              EXPECT_EQ (valueText (device (d)), "6010.0");
              EXPECT_EQ (device (d).getNumChildren(), 0);
              EXPECT_EQ (d.getChildWithName ("devices").getChild (1).getNumChildren(), 0);
          } },
        { "container guard", "31", R"(<devices type="container" value="-1" containedtype="modsource"><d type="device" value="6010"/></devices>)",
          [&] (const juce::ValueTree& d) { EXPECT_EQ (valueText (device (d)), "6010"); } },
        { "comp threshold", "37", devicesContaining (R"(<d type="device" value="9000"><thresh type="float" value="0.1"/><ratio type="float" value="4"/></d>)"),
          [&] (const juce::ValueTree& d)
          {
              // Worked numbers: thresh 0.1 becomes a modtarget of value 400 with one child holding
              // 0.1 as a float. The check therefore widens 0.1f to double; the sibling ratio is
              // left alone.
              const auto threshold = child (d, "thresh");
              EXPECT_EQ (valueText (threshold), "400");
              EXPECT_EQ (threshold.getNumChildren(), 1);
              EXPECT_EQ ((double) lastChild (threshold)["value"], (double) 0.1f);
              EXPECT_EQ (typeText (lastChild (threshold)), "float");
          } },
        { "comp without threshold, comp sc", "37",
          devicesContaining (R"(<d type="device" value="9000"><ratio type="float" value="4"/></d><e type="device" value="9001"><thresh type="float" value="-3"/></e>)"),
          [&] (const juce::ValueTree& d)
          {
              // A 9000 unit without thresh gains no element, and the 9001 unit's thresh stays
              // float: the threshold step matches 9000 but not 9001.
              EXPECT_EQ (device (d).getNumChildren(), 1);
              EXPECT_EQ (typeText (d.getChildWithName ("devices").getChild (1).getChild (0)), "float");
          } },
        { "latency kept", "42", R"(<latcomp type="bool" value="1"/><prdesc type="string" value=""/>)",
          [] (const juce::ValueTree& d)
          {
              // At version 42, latcomp is retyped from bool to int, keeping 1 and its place as the
              // first child, and latms is appended at the end.
              EXPECT_EQ (d.getChild (0).getType().toString(), "latcomp");
              EXPECT_EQ (typeText (d.getChild (0)), "int");
              EXPECT_EQ ((int) d.getChild (0)["value"], 1);
              EXPECT_EQ (lastChild (d).getType().toString(), "latms");
          } },
        { "pitch shift algorithm", "46",
          devicesContaining (R"(<d type="device" value="6015"><algo type="int" value="0"/></d><e type="device" value="6015"><pitch type="float" value="2"/></e>)"),
          [&] (const juce::ValueTree& d)
          {
              // An existing algo 0 on a 6015 unit is set to 1, and a 6015 unit without one gets an
              // int algo of 1 appended.
              EXPECT_EQ ((int) child (d, "algo")["value"], 1);
              const auto appended = lastChild (d.getChildWithName ("devices").getChild (1));
              EXPECT_EQ (appended.getType().toString(), "algo");
              EXPECT_EQ (typeText (appended), "int");
              EXPECT_EQ ((int) appended["value"], 1);
          } },
        { "ir normalisation", "50",
          devicesContaining (R"(<d type="device" value="8000"><snorm type="bool" value="1"/></d><e type="device" value="8000"><snorm type="bool" value="0"/></e><f type="device" value="8000"/>)"),
          [&] (const juce::ValueTree& d)
          {
              // Each 8000 unit's stored snorm comes back in a bool last child (1 stays 1, 0 stays
              // 0), and a unit without snorm gains nothing.
              const auto devices = d.getChildWithName ("devices");
              EXPECT_EQ (typeText (lastChild (devices.getChild (0))), "bool");
              EXPECT_EQ ((int) lastChild (devices.getChild (0))["value"], 1);
              EXPECT_EQ ((int) lastChild (devices.getChild (1))["value"], 0);
              EXPECT_EQ (devices.getChild (2).getNumChildren(), 0);
          } },
        { "band split crossovers", "51",
          devicesContaining (R"(<d type="device" value="3150"><crossfreqlow type="float" value="250"/><lphase type="bool" value="1"/><crossfreqhi type="float" value="2500"/></d>)"),
          [&] (const juce::ValueTree& d)
          {
              // Both crossovers change from float to modtarget valued 500, with the stored Hz
              // moving into a freq child; lphase between them stays a plain bool.
              for (const auto& [key, hz] : { std::pair { "crossfreqlow", 250.0 }, std::pair { "crossfreqhi", 2500.0 } })
              {
                  const auto crossover = child (d, key);
                  EXPECT_EQ (typeText (crossover), "modtarget");
                  EXPECT_EQ (valueText (crossover), "500");
                  EXPECT_EQ (lastChild (crossover).getType().toString(), "freq");
                  EXPECT_EQ ((double) lastChild (crossover)["value"], hz);
              }
              EXPECT_EQ (typeText (child (d, "lphase")), "bool");
              EXPECT_EQ (child (d, "lphase").getNumChildren(), 0);
          } },
        { "vocoder type", "51", devicesContaining (R"(<d type="device" value="9500"><tpe type="float" value="0"/></d>)"),
          [&] (const juce::ValueTree& d)
          {
              // A float tpe of 0 on the 9500 unit becomes int 1.
              EXPECT_EQ (typeText (child (d, "tpe")), "int");
              EXPECT_EQ ((int) child (d, "tpe")["value"], 1);
          } },
        { "multi filter types", "51",
          devicesContaining (R"(<a type="device" value="4000"><filtertpe type="int" value="7"/></a>
                                <b type="device" value="4000"><filtertpe type="int" value="8"/></b>
                                <c type="device" value="4000"><filtertpe type="int" value="13"/></c>
                                <e type="device" value="4000"><filtertpe type="string" value="9"/></e>)"),
          [] (const juce::ValueTree& d)
          {
              // Worked numbers: 7 stays 7, 8 becomes 10 and 13 becomes 15. A filtertpe typed
              // string keeps "9", so only int-typed values shift.
              const auto devices = d.getChildWithName ("devices");
              const int expected[] { 7, 10, 15 };
              for (int i = 0; i < 3; ++i)
                  EXPECT_EQ ((int) devices.getChild (i).getChild (0)["value"], expected[i]);
              EXPECT_EQ (valueText (devices.getChild (3).getChild (0)), "9");
          } },
        { "sub octaver names", "52",
          devicesContaining (R"(<d type="device" value="6030"><oc1gain type="modtarget" value="600"><name type="string" value="Gain"/></oc1gain><oc2gain type="modtarget" value="600"/></d>)"),
          [&] (const juce::ValueTree& d)
          {
              // Only an existing name child is renamed; oc2gain, which has none, is given none.
              EXPECT_EQ (valueText (child (d, "oc1gain").getChildWithName ("name")), "Oct1 Gain");
              EXPECT_EQ (child (d, "oc2gain").getNumChildren(), 0);
          } },
        { "limiter", "54", R"(<limiter type="int" value="2"/><control type="synthctrl" value="0"><ctrlmode type="bool" value="1"/></control>)",
          [] (const juce::ValueTree& d)
          {
              // At version 54, limiter 2 becomes 5, while the bool ctrlmode beside it keeps 1.
              EXPECT_EQ ((int) d.getChildWithName ("limiter")["value"], 5);
              EXPECT_EQ (valueText (d.getChildWithName ("control").getChild (0)), "1");
          } },
        { "limiter off", "54", R"(<limiter type="int" value="0"/>)",
          [] (const juce::ValueTree& d) { EXPECT_EQ (valueText (d.getChildWithName ("limiter")), "0"); } },
        { "latency and decimator", "57",
          juce::String (R"(<latcomp type="bool" value="1"/>)")
              + devicesContaining (R"(<d type="device" value="1900"><crshmde type="int" value="1"/></d><e type="device" value="1900"/>)"),
          [] (const juce::ValueTree& d)
          {
              // At version 57, latcomp is retyped to int keeping 1, and crshmde reads 0 on both
              // decimator units, the one without a stored mode included.
              EXPECT_EQ (typeText (d.getChildWithName ("latcomp")), "int");
              EXPECT_EQ (valueText (d.getChildWithName ("latcomp")), "1");
              const auto devices = d.getChildWithName ("devices");
              for (int i = 0; i < 2; ++i)
                  EXPECT_EQ ((int) devices.getChild (i).getChildWithName ("crshmde")["value"], 0);
          } },
        { "no latency element added late", "57", R"(<prdesc type="string" value=""/>)",
          [] (const juce::ValueTree& d) { EXPECT_EQ (d.getNumChildren(), 1); } },
        { "depth names only in general sources", "43",
          R"(<armodsources type="container" value="-1" containedtype="modsource"><s type="modsource" value="101"><gain type="modtarget" value="400"><name type="string" value="Gain"/></gain></s></armodsources>
             <modsources type="container" value="-1" containedtype="modsource"><s type="modsource" value="200"><gain type="modtarget" value="400"/></s></modsources>)",
          [] (const juce::ValueTree& d)
          {
              // The rename reaches only the modsources container: the armodsources gain keeps
              // Gain, and a gain target with no name child is given none.
              EXPECT_EQ (valueText (d.getChildWithName ("armodsources").getChild (0).getChild (0).getChild (0)), "Gain");
              EXPECT_EQ (d.getChildWithName ("modsources").getChild (0).getChild (0).getNumChildren(), 0);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case shares the same outer element, so only version and body differ; a refused
        // case ends the whole test through ASSERT_TRUE.
        auto outer = engineDocument (c.version, c.body);
        ASSERT_TRUE (upgradeDocument (outer));
        c.check (documentOf (outer));
    }
}

TEST (EngineDocumentFormat, ADocumentWithoutDevicesIsStillUpgraded)
{
    // With no devices container the other steps still run: limiter 1 becomes 4.
    auto outer = engineDocument ("54", R"(<limiter type="int" value="1"/>)");
    ASSERT_TRUE (upgradeDocument (outer));
    EXPECT_EQ ((int) documentOf (outer).getChildWithName ("limiter")["value"], 4);
}

TEST (EngineDocumentFormat, OnlyTheFirstDocumentElementIsUpgraded)
{
    // Two tarvex elements at version 54: the first one's limiter 1 becomes 4, the second keeps 1.
    auto outer = juce::ValueTree::fromXml (R"(<Tarvex VERSION="54"><tarvex type="tarvexpreset" value="1"><limiter type="int" value="1"/></tarvex>
                                                                      <tarvex type="tarvexpreset" value="1"><limiter type="int" value="1"/></tarvex></Tarvex>)");
    ASSERT_TRUE (upgradeDocument (outer));
    EXPECT_EQ ((int) outer.getChild (0).getChild (0)["value"], 4);
    EXPECT_EQ ((int) outer.getChild (1).getChild (0)["value"], 1);
}

TEST (EngineDocumentFormat, CopyingContentsReplacesPropertiesAndChildren)
{
    // destination has a stale property and an old child that source lacks, so a merge that only
    // added would leave them behind.
    auto destination = juce::ValueTree::fromXml (R"(<limiter type="int" value="7" stale="1"><old/></limiter>)");
    const auto source = juce::ValueTree::fromXml (R"(<limiter type="int" value="3"><kept a="1"/></limiter>)");
    const auto original = destination.createCopy();

    // An invalid source leaves destination exactly as it was.
    copyTreeContents (destination, juce::ValueTree());
    EXPECT_TRUE (destination.isEquivalentTo (original));

    copyTreeContents (destination, source);
    EXPECT_TRUE (destination.isEquivalentTo (source));
    EXPECT_FALSE (destination.hasProperty ("stale"));

    // Deep copies: the source stays its own.
    destination.getChild (0).setProperty ("a", 2, nullptr);
    EXPECT_EQ ((int) source.getChild (0)["a"], 1);
}

TEST (EngineDocumentFormat, ALoadKeepsTheSessionSettingsOrChangesNothing)
{
    // An outer Tarvex element whose tarvex child holds the running session's enable, oversampling
    // and limiter values.
    juce::ValueTree documentTree { "Tarvex" };
    documentTree.appendChild (juce::ValueTree::fromXml (R"(<tarvex type="tarvexpreset" value="0">
        <enable type="bool" value="0"/><oversampling type="int" value="2"/><limiter type="int" value="3"/></tarvex>)"), nullptr);
    // ValueTree copies share one object, so running records which object documentTree refers to,
    // and operator== below compares identity.
    const auto running = documentTree;

    // A refused document leaves the engine's element as it was.
    EXPECT_FALSE (loadDocumentTree (documentTree, engineDocument ("59", {})));
    EXPECT_EQ (documentTree, running);

    auto loaded = engineDocument ("58", R"(<enable type="bool" value="1"/><oversampling type="int" value="0"/><limiter type="int" value="7"/>
                                           <latms type="float" value="5"/>)");
    // On success documentTree refers to the loaded tree itself. That tree carries the session's
    // enable 0, oversampling 2 and limiter 3 in place of the stored 1, 0 and 7, while stored
    // elements such as latms 5 stay.
    ASSERT_TRUE (loadDocumentTree (documentTree, loaded));
    EXPECT_EQ (documentTree, loaded);

    const auto document = documentOf (documentTree);
    EXPECT_EQ ((int) document.getChildWithName ("enable")["value"], 0);
    EXPECT_EQ ((int) document.getChildWithName ("oversampling")["value"], 2);
    EXPECT_EQ ((int) document.getChildWithName ("limiter")["value"], 3);
    EXPECT_EQ ((int) document.getChildWithName ("latms")["value"], 5);
}

// Element names are pooled in sorted order before the parser meets them in document order; the
// tree is the framework's own reading of the text all the same, for names of every form.
TEST (EngineDocumentFormat, TheBinaryFormReadsAsTheFrameworkReadsItsText)
{
    // Element names of several forms (a dot, a namespace colon, a dash, capitals, a repeated zz9),
    // in an order that is not sorted, and a PARAM after the document element.
    const juce::String text (
        "<Tarvex VERSION=\"58\"><tarvex type=\"tarvexpreset\" value=\"1\">"
        "<modassignments type=\"container\" value=\"-1\" containedtype=\"modassignment\">"
        "<zz9 type=\"modassignment\" value=\"1\"/><a.b type=\"modassignment\" value=\"1\"/>"
        "<ns:x-y_z type=\"modassignment\" value=\"1\"/><Z_1 type=\"modassignment\" value=\"1\"/>"
        "<a type=\"modassignment\" value=\"1\"/><zz9 type=\"modassignment\" value=\"2\"/>"
        "</modassignments></tarvex><PARAM id=\"macro0\" value=\"0.5\"/></Tarvex>");

    juce::MemoryOutputStream blob;
    // The blob is a header int, the text's byte length, the UTF-8 bytes and a terminating zero
    // byte; JUCE writes these ints little-endian.
    blob.writeInt (0x21324356);
    blob.writeInt ((int) text.getNumBytesAsUTF8());
    blob.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    blob.writeByte (0);

    const auto read = parseBinaryDocument (blob.getData(), blob.getDataSize());
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // The reference is the framework's own parse of the same text, so any difference comes from
    // parseBinaryDocument.
    EXPECT_TRUE (read.isEquivalentTo (juce::ValueTree::fromXml (*xml)));
    // Z_1 must still be the fourth assignment: document order, not the sorted order of the name
    // pool.
    EXPECT_EQ (read.getChild (0).getChild (0).getChild (3).getType().toString(), "Z_1");
}
} // namespace tarvex::test
