// The nine mode documents as stored: frame, units, keys, layout, assignments and the values in
// which the characters differ. A misspelt key would load silently with its default, so the
// stored keys and values are checked here, not only that the documents parse.

#include "ModeDocumentTables.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <map>
#include <set>

namespace quorvane
{
namespace
{
    using ModeDocument = test::ModeDocumentInfo;
    using test::bandWords;
    // The entries of test::modeDocuments, one per mode document; every test walks all of them and
    // uses each entry's title, bands and character.
    const auto& documents = test::modeDocuments;

    // Thirty-two zero characters; an assignment whose secondaryuuid equals this string is treated
    // as having no secondary source, and any other value must name a known source.
    const juce::String nullUuid (juce::String::repeatedString ("0", 32));

    // Hands the parser the bytes from offset 8 up to one byte before the end, so 8 leading bytes
    // and 1 trailing byte are never parsed; a 100-byte resource gives 91 bytes of text, for
    // example. Returns null when parsing fails.
    std::unique_ptr<juce::XmlElement> parse (const EmbeddedResource& file)
    {
        return juce::parseXML (juce::String::fromUTF8 (file.data + 8, file.size - 9));
    }

    /** One parsed document with look-ups by the names and UUIDs it stores. */
    struct Document
    {
        // Keeps only a reference to the ModeDocument, so the entry must outlive this object; every
        // caller passes an entry of documents. root stays null if the parse fails or the outer
        // element has no "tarvex" child.
        explicit Document (const ModeDocument& d) : info (d), outer (parse (d.file))
        {
            if (outer != nullptr)
                root = outer->getChildByName ("tarvex");
        }

        // Falls back to one shared, childless element, so a missing root or container key yields
        // zero units instead of a null pointer, and the count checks report it as a mismatch.
        const juce::XmlElement& container (const char* key) const
        {
            static const juce::XmlElement empty ("missing");
            const auto* c = root != nullptr ? root->getChildByName (key) : nullptr;
            return c != nullptr ? *c : empty;
        }

        // Direct children of the container, in stored order; ShareTheDocumentFrame relies on that
        // order when it pairs macro i with its expected name, UUID and midx.
        std::vector<const juce::XmlElement*> units (const char* key) const
        {
            std::vector<const juce::XmlElement*> found;
            for (const auto* unit : container (key).getChildIterator())
                found.push_back (unit);
            return found;
        }

        // Every unit whose "name" child has a value attribute equal to name; a unit without a
        // "name" child reads as "<missing>" and so matches no real name.
        std::vector<const juce::XmlElement*> named (const char* key, const juce::String& name) const
        {
            std::vector<const juce::XmlElement*> found;
            for (const auto* unit : units (key))
                if (nameOf (*unit) == name)
                    found.push_back (unit);
            return found;
        }

        // Returns a unit only when exactly one carries the name: two units with the same name give
        // null, just like none, so checking for non-null also checks that the name is unique.
        const juce::XmlElement* unit (const char* key, const juce::String& name) const
        {
            const auto found = named (key, name);
            return found.size() == 1 ? found.front() : nullptr;
        }

        static juce::String nameOf (const juce::XmlElement& unit) { return valueOf (unit, "name"); }

        // Reads the value attribute of the named child. A misspelt or absent key yields
        // "<missing>", which differs from every stored value, so the check fails instead of
        // passing on an empty default.
        static juce::String valueOf (const juce::XmlElement& element, const char* key)
        {
            const auto* child = element.getChildByName (key);
            return child != nullptr ? child->getStringAttribute ("value") : juce::String ("<missing>");
        }

        /** The stored value of a modulation target's value child ("gain", "freq", ...). */
        static double targetValue (const juce::XmlElement& unit, const char* target, const char* valueKey)
        {
            // Follows unit → target child → value child. A missing link gives NaN, which compares
            // unequal to every expected number, so EXPECT_EQ fails for it.
            const auto* t = unit.getChildByName (target);
            const auto* v = t != nullptr ? t->getChildByName (valueKey) : nullptr;
            return v != nullptr ? v->getDoubleAttribute ("value") : std::numeric_limits<double>::quiet_NaN();
        }

        /** Names of sources ("unit name") and targets ("unit name.key") by their stored UUID, with
            the engine's look-up rules: sources among the macro, MIDI and general sources, targets
            among the units of "devices" and "modsources". */
        std::map<juce::String, juce::String> sourcesByUuid() const
        {
            // Containers are read in this order, so when a UUID repeats, the name from the later
            // container wins, and modsources wins over both macro and MIDI sources. armodsources
            // is not searched.
            std::map<juce::String, juce::String> sources;
            for (const auto* key : { "macromodsources", "midimodsources", "modsources" })
                for (const auto* unit : units (key))
                    sources[valueOf (*unit, "uuid")] = nameOf (*unit);
            return sources;
        }

        std::map<juce::String, juce::String> targetsByUuid() const
        {
            std::map<juce::String, juce::String> targets;
            // Each child whose type attribute is "modtarget" is keyed by its own uuid child. A
            // "gain" target on the unit "Gain Dry" becomes "Gain Dry.gain", for example.
            for (const auto* key : { "devices", "modsources" })
                for (const auto* unit : units (key))
                    for (const auto* child : unit->getChildIterator())
                        if (child->getStringAttribute ("type") == "modtarget")
                            targets[valueOf (*child, "uuid")] = nameOf (*unit) + "." + child->getTagName();
            return targets;
        }

        // Borrowed from the table; see the constructor.
        const ModeDocument& info;
        // Owns the whole parsed tree; root points into it, so root stays valid exactly as long as
        // outer does.
        std::unique_ptr<juce::XmlElement> outer;
        // Null until the constructor finds the "tarvex" child.
        const juce::XmlElement* root = nullptr;
    };

    // Labels SCOPED_TRACE so that a failure inside the per-document loops names the document it
    // came from.
    juce::String traceOf (const ModeDocument& d) { return d.title; }

    // The type id is the unit's integer "value" attribute. A unit without one reads as 0 and so
    // matches no type used here.
    int countOfType (const std::vector<const juce::XmlElement*>& units, int typeId)
    {
        return static_cast<int> (std::count_if (units.begin(), units.end(), [typeId] (const auto* u)
                                                { return u->getIntAttribute ("value") == typeId; }));
    }
} // namespace

// Checks the parts every document shares, whatever its band count or character: version, root
// type, child order, macro sources and control values.
TEST (ModeDocuments, ShareTheDocumentFrame)
{
    // The root's children, positionally: each must carry exactly this tag at exactly this index.
    const char* const children[] = { "prcat1", "prcat2", "prcat3", "prdesc", "enable", "outgain", "drywet",
                                      "oversampling", "control", "macromodsources", "armodsources", "modsources",
                                      "devices", "modassignments", "latcomp", "latms", "limiter", "midimodsources" };
    // Position i in these two arrays, and in macroNames, describes the i-th stored macro source,
    // which must also store midx i.
    const char* const macroUuids[] = { "47a9622b5dba4cdb9879c5a1bbbee4cf", "73b6593e7bab422b9956cbcc149dc353",
                                       "0592ed55661340599fed1fcd16a540a8", "e1f469221743417db43230917a335b70",
                                       "91196e52c82e40d588d058a7c85a130e", "c61897d433644085b22563173f628b55" };
    const char* const macroNames[] = { "Push 1", "Push 2", "Push 3", "Denoise", "Clipper", "In Gain" };

    for (const auto& info : documents)
    {
        SCOPED_TRACE (traceOf (info));
        const Document doc (info);
        ASSERT_NE (doc.outer, nullptr);
        EXPECT_TRUE (doc.outer->hasTagName ("Tarvex"));
        EXPECT_EQ (doc.outer->getIntAttribute ("VERSION"), 58);
        ASSERT_NE (doc.root, nullptr);
        EXPECT_EQ (doc.root->getStringAttribute ("type"), "tarvexpreset");
        EXPECT_EQ (doc.root->getStringAttribute ("value"), "1");

        int index = 0;
        for (const auto* child : doc.root->getChildIterator())
            EXPECT_TRUE (child->hasTagName (children[index++]));
        // The loop above only visits children that are stored, so this count catches documents
        // that end early.
        EXPECT_EQ (index, static_cast<int> (std::size (children)));

        EXPECT_EQ (Document::valueOf (*doc.root, "latcomp"), "2");
        EXPECT_EQ (Document::valueOf (*doc.root, "limiter"), "0");
        EXPECT_EQ (Document::valueOf (*doc.root->getChildByName ("control"), "polyphony"), "8");

        const auto macros = doc.units ("macromodsources");
        // An assertion rather than an expectation, because the loop below indexes the six-element
        // arrays with macros.size().
        ASSERT_EQ (macros.size(), 6u);
        for (size_t i = 0; i < macros.size(); ++i)
        {
            EXPECT_EQ (Document::nameOf (*macros[i]), macroNames[i]);
            EXPECT_EQ (Document::valueOf (*macros[i], "uuid"), macroUuids[i]);
            // juce::String (i) formats the index as "0" to "5", matching the stored text.
            EXPECT_EQ (Document::valueOf (*macros[i], "midx"), juce::String (i));
        }
        EXPECT_EQ (doc.units ("midimodsources").size(), 5u);
        EXPECT_EQ (doc.units ("armodsources").size(), 1u);

        // Control values: the push macros of the bands the document has, and "outvol" only
        // where it is set.
        std::map<juce::String, const juce::XmlElement*> params;
        // PARAM elements are children of the outer element, not of root. They are keyed by id, so
        // a repeated id collapses into one entry, and the size check counts distinct ids.
        for (const auto* param : doc.outer->getChildWithTagNameIterator ("PARAM"))
            params[param->getStringAttribute ("id")] = param;
        ASSERT_EQ (params.size(), 10u);
        // Worked through the band counts: one band expects macro1 = 0 and macro2 = 0, two bands
        // expect macro1 = 1 and macro2 = 0, and three bands expect both at 1.
        EXPECT_EQ (params["macro1"]->getDoubleAttribute ("value"), info.bands >= 2 ? 1.0 : 0.0);
        EXPECT_EQ (params["macro2"]->getDoubleAttribute ("value"), info.bands == 3 ? 1.0 : 0.0);
        EXPECT_EQ (params["macro4"]->getDoubleAttribute ("value"), 0.0);
        // True for "Stress" with one or three bands. A 2-Band Stress document, like every Nice and
        // Push document, must store outvol without a value attribute.
        const auto outvolSet = juce::String (info.character) == "Stress" && info.bands != 2;
        EXPECT_EQ (params["outvol"]->hasAttribute ("value"), outvolSet);
    }
}

// Counts units per band count and checks that the units the processor looks up by name exist
// exactly once.
TEST (ModeDocuments, HoldTheUnitsOfTheirBandCount)
{
    struct Counts
    {
        size_t devices, followers, assignments;
    };
    // Indexed by bands − 1: a two-band document must hold 21 devices, 6 modsources and 15
    // assignments, for example.
    const Counts perBandCount[] = { { 11, 4, 10 }, { 21, 6, 15 }, { 27, 8, 20 } };

    for (const auto& info : documents)
    {
        SCOPED_TRACE (traceOf (info));
        const Document doc (info);
        const auto& expected = perBandCount[info.bands - 1];
        EXPECT_EQ (doc.units ("devices").size(), expected.devices);
        EXPECT_EQ (doc.units ("modsources").size(), expected.followers);
        // The count of type 300 must equal the number of modsources, so every modsource must be of
        // that type.
        EXPECT_EQ (countOfType (doc.units ("modsources"), 300), static_cast<int> (expected.followers));
        EXPECT_EQ (doc.units ("modassignments").size(), expected.assignments);

        // What the processor looks up by name after a load.
        for (int band = 0; band < info.bands; ++band)
        {
            // For band 0 these names are "Src 1", "Gain <first band word> 2" and "EnvFol 2 <first
            // band word>"; unit() also fails when a name appears twice.
            EXPECT_NE (doc.unit ("devices", "Src " + juce::String (band + 1)), nullptr);
            EXPECT_NE (doc.unit ("devices", "Gain " + bandWords[band] + " 2"), nullptr);
            EXPECT_NE (doc.unit ("modsources", "EnvFol 2 " + bandWords[band]), nullptr);
        }
        for (const auto* name : { "Gain Dry", "Gain Wet" })
        {
            const auto* gain = doc.unit ("devices", name);
            ASSERT_NE (gain, nullptr);
            EXPECT_EQ (Document::targetValue (*gain, "gain", "gain"), 0.0); // the control value is the gain
        }

        // A one-band document must have no split device of type 3100 or 3150. Its devices of type
        // 1110 or 1120 must not store tapidx "3".
        const auto devices = doc.units ("devices");
        if (info.bands == 1)
        {
            EXPECT_EQ (countOfType (devices, 3100) + countOfType (devices, 3150), 0);
            for (const auto* device : devices)
            {
                if (const auto type = device->getIntAttribute ("value"); type == 1110 || type == 1120)
                {
                    EXPECT_NE (Document::valueOf (*device, "tapidx"), "3") << Document::nameOf (*device);
                }
            }
        }
        else
        {
            // The split is named after the band count, as in "2 Band Split" or "3 Band Split".
            const auto* split = doc.unit ("devices", juce::String (info.bands) + " Band Split");
            ASSERT_NE (split, nullptr);
            // A two-band split carries the single target "crossfreq", and a three-band split
            // carries "crossfreqlow" and "crossfreqhi". Each must store a freq of 20.0.
            for (const auto* key : info.bands == 2 ? std::vector<const char*> { "crossfreq" }
                                                   : std::vector<const char*> { "crossfreqlow", "crossfreqhi" })
                EXPECT_EQ (Document::targetValue (*split, key, "freq"), 20.0) << key;
            // For three bands this expects six devices of type 1110.
            EXPECT_EQ (countOfType (devices, 1110), 2 * info.bands); // band taps and dry taps
        }
    }
}

// Places each device on a grid of 6 columns and 10 rows. A device at row 8 with height 2 fits; at
// row 9 with height 2 it would run past the last row. Missing layout keys read as "<missing>",
// whose integer value is 0, so their width check fails.
TEST (ModeDocuments, DevicesFitTheGridWithoutOverlapping)
{
    for (const auto& info : documents)
    {
        SCOPED_TRACE (traceOf (info));
        const Document doc (info);
        std::set<std::pair<int, int>> taken;
        for (const auto* device : doc.units ("devices"))
        {
            const auto row = Document::valueOf (*device, "row").getIntValue();
            const auto col = Document::valueOf (*device, "col").getIntValue();
            const auto width = Document::valueOf (*device, "width").getIntValue();
            const auto height = Document::valueOf (*device, "height").getIntValue();
            EXPECT_TRUE (row >= 0 && col >= 0 && width >= 1 && height >= 1 && col + width <= 6 && row + height <= 10)
                << Document::nameOf (*device);
            EXPECT_EQ (Document::valueOf (*device, "on"), "1");
            for (int r = row; r < row + height; ++r)
                for (int c = col; c < col + width; ++c)
                    EXPECT_TRUE (taken.insert ({ r, c }).second) << Document::nameOf (*device) << " at " << r << ", " << c;
        }
    }
}

// Each unit must store exactly the expected keys, with the expected kinds, in the expected order;
// a misspelt key shows up here instead of loading with its default.
TEST (ModeDocuments, UnitsStoreOnlyTheKeysOfTheirTypes)
{
    // Keys and kinds of each type used, as the catalogue declares them ("modtarget:N" is a
    // modulation target of type N), after the unit's own "name" and "uuid" (and, for devices,
    // the layout).
    const std::map<int, std::vector<std::pair<const char*, const char*>>> deviceKeys {
        { 1000, {} },
        { 1100, {} },
        { 1110, { { "tapidx", "int" }, { "muteout", "bool" } } },
        { 1120, { { "tapidx", "int" }, { "outgain", "modtarget:100" }, { "dcfilter", "bool" } } },
        { 1500, { { "gaintpe", "int" }, { "smoothoff", "bool" }, { "pinv", "bool" }, { "gain", "modtarget:100" } } },
        { 1501, { { "gaintpe", "int" }, { "smoothoff", "bool" }, { "pinv", "bool" }, { "gain", "modtarget:200" } } },
        { 1600, { { "ingain", "modtarget:600" }, { "symmetry", "modtarget:400" }, { "outgain", "modtarget:600" },
                  { "disttpe", "int" }, { "drywet", "modtarget:400" }, { "dcfilter", "bool" } } },
        { 3100, { { "crossfreq", "modtarget:500" }, { "lphase", "bool" } } },
        { 3150, { { "crossfreqlow", "modtarget:500" }, { "crossfreqhi", "modtarget:500" }, { "lphase", "bool" } } },
        { 4010, { { "cutoff", "modtarget:500" }, { "q", "modtarget:400" }, { "gain", "modtarget:600" },
                  { "filtype", "int" }, { "anagain", "float" } } },
    };
    // Source types, including the macro, MIDI and armodsources containers. Timesource children are
    // checked separately against timeSourceKeys.
    const std::map<int, std::vector<std::pair<const char*, const char*>>> sourceKeys {
        { 100, { { "atkts", "timesource" }, { "holdts", "timesource" }, { "relts", "timesource" } } },
        { 300, { { "atktime", "float" }, { "holdTime", "float" }, { "reltime", "float" }, { "gain", "float" },
                 { "offset", "float" }, { "dbFrom", "float" }, { "dbTo", "float" }, { "resctpe", "int" },
                 { "rescshp", "float" }, { "inputsrc", "int" }, { "prefilttpe", "int" }, { "prefiltaud", "bool" },
                 { "prefiltfreq", "float" }, { "hqmode", "bool" }, { "dbmode", "bool" } } },
        { 1000, { { "midx", "int" } } },
        { 2000, {} }, { 2050, {} }, { 2100, {} }, { 2200, { { "ccidx", "int" } } }, { 2300, {} },
    };
    // Value children of each target type, after its "name" and "uuid".
    const std::map<int, std::vector<std::pair<const char*, const char*>>> targetKeys {
        { 100, { { "gain", "float" } } },
        { 200, { { "expgain", "float" } } },
        { 400, { { "generic", "float" } } },
        { 500, { { "freq", "float" }, { "ktrv", "float" }, { "ktr", "bool" } } },
        { 600, { { "gain", "float" } } },
    };
    // Children of every child whose type is "timesource". Unlike units and targets, these have no
    // name/uuid header.
    const std::vector<std::pair<const char*, const char*>> timeSourceKeys {
        { "tval", "float" }, { "bpms", "bool" }, { "dnfac", "int" }, { "dnval", "int" }
    };

    // The kind is the type attribute, except that a modulation target also appends its value
    // attribute, as in "modtarget:500".
    const auto kindOf = [] (const juce::XmlElement& e)
    {
        const auto type = e.getStringAttribute ("type");
        return type == "modtarget" ? type + ":" + e.getStringAttribute ("value") : type;
    };
    // Compares the full ordered list of (tag, kind) pairs. Extra, missing, renamed or reordered
    // children all make the lists differ.
    const auto expectChildren = [&kindOf] (const juce::XmlElement& element, std::vector<std::pair<const char*, const char*>> expected)
    {
        std::vector<std::pair<juce::String, juce::String>> stored, wanted;
        for (const auto* child : element.getChildIterator())
            stored.emplace_back (child->getTagName(), kindOf (*child));
        for (const auto& [key, kind] : expected)
            wanted.emplace_back (key, kind);
        EXPECT_EQ (stored, wanted) << element.getTagName() << " " << Document::nameOf (element);
    };
    // Every unit and every target starts with these two children; devices also follow them with
    // the layout.
    const std::vector<std::pair<const char*, const char*>> unitHeader { { "name", "string" }, { "uuid", "uuid" } };
    const std::vector<std::pair<const char*, const char*>> layout { { "row", "int" }, { "col", "int" }, { "width", "int" },
                                                                    { "height", "int" }, { "on", "bool" } };

    // a is taken by value, so the shared header is copied before b and c are appended. A type-1110
    // device expects name, uuid, row, col, width, height, on, tapidx and muteout: nine pairs.
    const auto concat = [] (auto a, const auto& b, const auto& c)
    {
        a.insert (a.end(), b.begin(), b.end());
        a.insert (a.end(), c.begin(), c.end());
        return a;
    };

    for (const auto& info : documents)
    {
        SCOPED_TRACE (traceOf (info));
        const Document doc (info);
        for (const auto* key : { "devices", "macromodsources", "armodsources", "modsources", "midimodsources" })
        {
            const auto isDevice = juce::String (key) == "devices";
            const auto& table = isDevice ? deviceKeys : sourceKeys;
            for (const auto* unit : doc.units (key))
            {
                // Container elements are tagged "c" + a dashed UUID.
                EXPECT_TRUE (unit->getTagName().startsWith ("c") && unit->getTagName().length() == 37);
                EXPECT_EQ (unit->getStringAttribute ("type"), isDevice ? "device" : "modsource");
                // The type id selects the expected key list from the device or source table. An id
                // missing from that table makes ASSERT_NE end the whole test, so the documents
                // after it are not checked.
                const auto type = table.find (unit->getIntAttribute ("value"));
                ASSERT_NE (type, table.end()) << "unexpected type " << unit->getStringAttribute ("value");
                // Sources get an empty vector in place of the layout, so their keys follow the
                // header directly.
                expectChildren (*unit, concat (unitHeader, isDevice ? layout : decltype (layout) {}, type->second));

                for (const auto* child : unit->getChildIterator())
                {
                    // targetKeys.at throws std::out_of_range for a target type the table lacks, so
                    // an unknown target type cannot pass silently.
                    if (child->getStringAttribute ("type") == "modtarget")
                        expectChildren (*child, concat (unitHeader, targetKeys.at (child->getIntAttribute ("value")),
                                                        decltype (layout) {}));
                    else if (child->getStringAttribute ("type") == "timesource")
                        expectChildren (*child, timeSourceKeys);
                }
            }
        }
    }
}

// Resolves each assignment's UUIDs to readable names and compares the resulting list with the
// designed list for the band count.
TEST (ModeDocuments, AssignmentsConnectTheBandsAsDesigned)
{
    for (const auto& info : documents)
    {
        SCOPED_TRACE (traceOf (info));
        const Document doc (info);
        const auto sources = doc.sourcesByUuid();
        const auto targets = doc.targetsByUuid();

        std::vector<juce::String> stored;
        for (const auto* assignment : doc.units ("modassignments"))
        {
            EXPECT_EQ (assignment->getStringAttribute ("type"), "modassignment");
            // Source and secondary UUIDs resolve through sourcesByUuid, and the target UUID
            // through targetsByUuid.
            const auto source = sources.find (Document::valueOf (*assignment, "sourceuuid"));
            const auto target = targets.find (Document::valueOf (*assignment, "targetuuid"));
            const auto secondaryUuid = Document::valueOf (*assignment, "secondaryuuid");
            const auto secondary = sources.find (secondaryUuid);
            ASSERT_NE (source, sources.end());
            ASSERT_NE (target, targets.end());
            // The secondary must be either the null UUID or a source found in this document.
            ASSERT_TRUE (secondaryUuid == nullUuid || secondary != sources.end());

            // Passes an empty name when there is no secondary source. The amount is parsed from
            // its stored text.
            stored.push_back (test::describeAssignment (source->second, secondaryUuid == nullUuid ? juce::String() : secondary->second,
                                                        target->second, Document::valueOf (*assignment, "amount").getDoubleValue()));
        }
        const auto expected = test::designedAssignments (info.bands);
        // A comparison of vectors, so both the content and the stored order of assignments must
        // match the design.
        EXPECT_EQ (stored, expected);

        // Each band's input gain is its own device.
        std::set<juce::String> inputGainTargets;
        // Every sourceuuid already passed the ASSERT_NE above, so at() finds each one here.
        for (const auto* assignment : doc.units ("modassignments"))
            if (sources.at (Document::valueOf (*assignment, "sourceuuid")) == "In Gain")
                inputGainTargets.insert (Document::valueOf (*assignment, "targetuuid"));
        // The targets are counted as distinct UUIDs, so two In Gain assignments onto the same
        // target count once and fail the check. A three-band document needs three different
        // targets.
        EXPECT_EQ (inputGainTargets.size(), static_cast<size_t> (info.bands));
    }
}

// Spot-checks values that tell the characters apart, then values that every document shares.
TEST (ModeDocuments, StoreTheValuesOfTheirCharacter)
{
    struct Expected
    {
        const char* document;
        const char* unit;
        const char* key;
        double value;
    };
    // Each row gives a document title, a modsources unit name, a key and its expected value;
    // integer keys such as resctpe and inputsrc are compared as doubles.
    const Expected followerValues[] = {
        { "1-Band Nice", "EnvFol 1 Low", "reltime", 0.125 },
        { "1-Band Nice", "EnvFol 2 Low", "dbTo", -2.0 },
        { "2-Band Nice", "EnvFol 2 Mid", "dbTo", -4.0 },
        { "3-Band Nice", "EnvFol 2 High", "dbTo", -8.0 },
        { "3-Band Nice", "EnvFol 2 Low", "atktime", 0.005 },
        { "1-Band Push", "EnvFol 1 Low", "dbFrom", -48.0 },
        { "2-Band Push", "EnvFol 1 Mid", "reltime", 0.05 },
        { "3-Band Push", "EnvFol 1 High", "reltime", 0.025 },
        { "3-Band Push", "EnvFol 2 Mid", "atktime", 0.001 },
        { "3-Band Push", "EnvFol 2 High", "atktime", 0.0 },
        { "1-Band Stress", "EnvFol 2 Low", "rescshp", 0.5 },
        { "2-Band Stress", "EnvFol 1 Mid", "resctpe", 3.0 },
        { "2-Band Stress", "EnvFol 2 Low", "rescshp", 0.485 },
        { "3-Band Stress", "EnvFol 2 Mid", "rescshp", 0.485 },
        { "3-Band Stress", "EnvFol 2 High", "reltime", 0.015 },
        { "2-Band Nice", "EnvFol 2 Mid", "inputsrc", 3.0 },
        { "3-Band Stress", "EnvFol 1 High", "inputsrc", 4.0 },
        { "1-Band Push", "EF DN HP", "inputsrc", 2.0 },
        { "2-Band Push", "EF DN LP", "inputsrc", 0.0 },
        { "3-Band Nice", "EF DN HP", "prefiltfreq", 250.0 },
        { "3-Band Nice", "EF DN LP", "rescshp", 0.57 },
    };
    for (const auto& e : followerValues)
    {
        SCOPED_TRACE (juce::String (e.document) + " " + e.unit + " " + e.key);
        // Finds the table entry whose title equals the row's document name.
        const auto& info = *std::find_if (std::begin (documents), std::end (documents),
                                          [&e] (const auto& d) { return juce::String (d.title) == e.document; });
        const Document doc (info);
        const auto* follower = doc.unit ("modsources", e.unit);
        ASSERT_NE (follower, nullptr);
        // Compared as floats within a few ULPs, so stored text like "0.005" matches despite
        // rounding in the decimal-to-binary conversion.
        EXPECT_FLOAT_EQ (static_cast<float> (Document::valueOf (*follower, e.key).getDoubleValue()), static_cast<float> (e.value));
    }

    // Values common to every document.
    for (const auto& info : documents)
    {
        SCOPED_TRACE (traceOf (info));
        const Document doc (info);
        // Every document must have exactly one device named "Distortion", with input gain −2.0 and
        // dry/wet 1.0.
        const auto* distortion = doc.unit ("devices", "Distortion");
        ASSERT_NE (distortion, nullptr);
        EXPECT_EQ (Document::targetValue (*distortion, "ingain", "gain"), -2.0);
        EXPECT_EQ (Document::targetValue (*distortion, "drywet", "generic"), 1.0);

        for (const auto* shelf : { "DN HP", "DN LP" })
        {
            const auto* eq = doc.unit ("devices", shelf);
            ASSERT_NE (eq, nullptr);
            // Both shelves must store the same cutoff frequency, compared as a float.
            EXPECT_FLOAT_EQ (static_cast<float> (Document::targetValue (*eq, "cutoff", "freq")), 523.25f);
            // DN HP must store filtype "1" and DN LP filtype "2".
            EXPECT_EQ (Document::valueOf (*eq, "filtype"), juce::String (shelf) == "DN HP" ? "1" : "2");
        }
        // Per band, the first gain device must store gaintpe "3" and smoothing off, the second
        // smoothing on, and the band's first follower must have dbmode set.
        for (int b = 0; b < info.bands; ++b)
        {
            const auto* first = doc.unit ("devices", "Gain " + bandWords[b] + " 1");
            const auto* second = doc.unit ("devices", "Gain " + bandWords[b] + " 2");
            ASSERT_TRUE (first != nullptr && second != nullptr);
            EXPECT_EQ (Document::valueOf (*first, "gaintpe"), "3");
            EXPECT_EQ (Document::valueOf (*first, "smoothoff"), "1");
            EXPECT_EQ (Document::valueOf (*second, "smoothoff"), "0");
            EXPECT_EQ (Document::valueOf (*doc.unit ("modsources", "EnvFol 1 " + bandWords[b]), "dbmode"), "1");
        }
    }
}
} // namespace quorvane
