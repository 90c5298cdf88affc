/*
 * Checks the device and mod-source type registries against their factories. Every listed id must
 * have a distinct record with valid texts and port counts, and unknown ids must fall back to the
 * Unknown record. Across ids -1..200000, the registered list, the registry and the factory must
 * agree on which ids exist. Each registered type's document and runtime units must be of the
 * classes its record names, found by demangling typeid. Each class must also be defined in a
 * header of its family folder under QUORVANE_ENGINE_SOURCE_DIR, found by a text scan.
 */
#include "catalogue/DeviceFactory.h"
#include "catalogue/DeviceTypeRegistry.h"
#include "catalogue/ModSourceFactory.h"
#include "catalogue/ModSourceTypeRegistry.h"
#include "catalogue/RegisteredTypes.h"
#include "runtime/SynthUnitBase.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace tarvex::test
{
namespace
{
// Every device type id the registry must know.
constexpr int deviceIds[] = { 1000, 1010, 1100, 1110, 1120, 1500, 1501, 1510, 1600, 1700, 1800, 1900, 2000, 2010, 2020,
                              2030, 3000, 3100, 3150, 3200, 3250, 4000, 4010, 4050, 4060, 4070, 4075, 4080, 4100, 4200,
                              5000, 5010, 5100, 5200, 5300, 5400, 5500, 6000, 6010, 6015, 6020, 6030, 7000, 7010, 7020,
                              7030, 7100, 7110, 8000, 8010, 9000, 9001, 9010, 9011, 9500, 9510, 9520, 10000, 10010, 11000 };

// Every mod-source type id the registry must know.
constexpr int modSourceIds[] = { 100, 101, 150, 200, 300, 310, 400, 410, 430, 440, 500,
                                 600, 700, 1000, 2000, 2050, 2100, 2200, 2300, 10000, 11000, 100000 };

// A class's name as the code writes it, without the engine's namespace.
std::string classNameOf (const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, so unique_ptr frees it with std::free. On failure
    // it returns null with a nonzero status.
    const std::unique_ptr<char, decltype (&std::free)> name (abi::__cxa_demangle (type.name(), nullptr, nullptr, &status), &std::free);
    // A failed demangle falls back to the raw name. Every "tarvex::" is removed, including inside
    // template arguments, e.g. "tarvex::DataModelRingModDevice" becomes "DataModelRingModDevice".
    return juce::String (status == 0 ? name.get() : type.name()).replace ("tarvex::", "").toStdString();
}

// Each registered type's document unit, made by its factory, is of the class its row names, and so
// is the runtime unit the document unit makes.
template <typename TypeInfo, typename Factory>
void expectClassesAsRegistered (const std::vector<RegisteredType<TypeInfo>>& types, Factory create)
{
    for (const auto& [info, code] : types)
    {
        SCOPED_TRACE (info.name);
        // The units are created from an invalid, empty ValueTree.
        const auto unit = create (info.typeId, juce::ValueTree());
        ASSERT_NE (unit, nullptr);
        EXPECT_EQ (classNameOf (typeid (*unit)), code.documentClass);

        const auto runtimeUnit = unit->createSynthUnit();
        ASSERT_NE (runtimeUnit, nullptr);
        EXPECT_EQ (classNameOf (typeid (*runtimeUnit)), code.runtimeClass);
    }
}

// Whether a header in the folder defines the class (a template by the name before its argument).
// Whether text holds "class Name" or "struct Name" followed by its body (a declaration ends
// with ';' first).
bool holdsDefinition (const juce::String& text, const juce::String& name)
{
    // Letters, digits and '_' count as part of a name.
    const auto isNamePart = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_'; };

    // The loop visits every occurrence of the name, restarting the search one character past the
    // last hit.
    for (int at = text.indexOf (name); at >= 0; at = text.indexOf (at + 1, name))
    {
        const auto end = at + name.length();
        // A hit followed by a name character is a longer name, e.g. "Foo" inside "FooBar", and is
        // skipped.
        if (end < text.length() && isNamePart (text[end]))
            continue;

        const auto before = text.substring (0, at).trimEnd();
        // Whitespace must separate the name from the word before it; if trimming removed nothing,
        // the name is glued to other text (as in "::Foo") and is skipped.
        if (before.length() == text.substring (0, at).length())
            continue;
        // Walk back over the word that precedes the whitespace.
        auto keywordStart = before.length();
        while (keywordStart > 0 && isNamePart (before[keywordStart - 1]))
            --keywordStart;
        const auto keyword = before.substring (keywordStart);
        // Only "class" or "struct" counts, so "template <typename T> class Foo" is found but "new
        // Foo" is not.
        if (keyword != "class" && keyword != "struct")
            continue;

        const auto rest = text.substring (end);
        const auto body = rest.indexOfChar ('{'), declarationEnd = rest.indexOfChar (';');
        // A brace before the first ';' marks a body. For example, "class Foo;" stops at ';' first
        // and is skipped, while "class Foo : public Bar {" is accepted.
        if (body >= 0 && (declarationEnd < 0 || body < declarationEnd))
            return true;
    }
    return false;
}

bool definesClass (const juce::File& folder, const juce::String& className)
{
    // A template class is searched by the part before '<', e.g. "Foo<Bar>" becomes "Foo".
    const auto name = className.upToFirstOccurrenceOf ("<", false, false);

    // Only the folder's own headers are read (false means no subfolders).
    for (const auto& header : folder.findChildFiles (juce::File::findFiles, false, "*.h"))
        if (holdsDefinition (header.loadFileAsString(), name))
            return true;
    return false;
}

template <typename TypeInfo>
void expectClassesInTheirFamilyFolders (const std::vector<RegisteredType<TypeInfo>>& types)
{
    const juce::File engine (QUORVANE_ENGINE_SOURCE_DIR);

    for (const auto& [info, code] : types)
    {
        SCOPED_TRACE (info.name);
        // Document classes must live under catalogue/<family> and runtime classes under
        // units/<family>.
        EXPECT_TRUE (definesClass (engine.getChildFile ("catalogue").getChildFile (code.family), code.documentClass)) << code.documentClass;
        EXPECT_TRUE (definesClass (engine.getChildFile ("units").getChildFile (code.family), code.runtimeClass)) << code.runtimeClass;
    }
}
} // namespace

TEST (TypeRegistry, EveryDeviceIdHasItsOwnRecord)
{
    // Names are collected to prove that no two ids share a name.
    std::set<juce::String> names;

    for (const int id : deviceIds)
    {
        const auto info = getDeviceTypeInfo (id);
        EXPECT_EQ (info.typeId, id);
        EXPECT_NE (info.name, "Unknown");
        EXPECT_NE (info.category, "Unknown");
        EXPECT_FALSE (info.description.isEmpty());
        // Devices take at most 2 inputs and give at most 6 outputs.
        EXPECT_TRUE (info.numInputs >= 0 && info.numInputs <= 2) << id;
        EXPECT_TRUE (info.numOutputs >= 0 && info.numOutputs <= 6) << id;
        EXPECT_FALSE (info.sharedAcrossVoices);
        names.insert (info.name);
    }

    // The set has as many names as there are ids only if no name repeats.
    EXPECT_EQ (names.size(), std::size (deviceIds));
}

TEST (TypeRegistry, DeviceRecordsCarryTheirTextsAndPorts)
{
    struct Row { int id; const char* name; const char* category; int in, out; };
    const Row rows[] = {
        { 1000, "Stereo In", "In/Out", 0, 1 },   { 1100, "Stereo Out", "In/Out", 1, 0 },
        { 1501, "Gain dB", "Gain", 1, 1 },       { 3000, "Ring Mod", "Modulation", 2, 1 },
        { 3250, "6 Band Split", "Filter", 1, 6 }, { 4075, "Tame SC", "Filter", 2, 1 },
        { 6010, "FFT Shift", "Debug", 1, 1 },    { 9001, "Comp SC", "Dynamics", 2, 1 },
        { 9011, "Gate SC", "Dynamics", 2, 1 },   { 11000, "Wave Align", "Special", 2, 1 },
    };

    for (const auto& row : rows)
    {
        const auto info = getDeviceTypeInfo (row.id);
        EXPECT_EQ (info.name, row.name);
        EXPECT_EQ (info.category, row.category);
        EXPECT_EQ (info.numInputs, row.in) << row.id;
        EXPECT_EQ (info.numOutputs, row.out) << row.id;
    }

    EXPECT_EQ (getDeviceTypeInfo (1501).description, "Gain adjustment with exponential modulation (dB scale)");
}

TEST (TypeRegistry, EveryModSourceIdHasItsOwnRecord)
{
    const std::set<int> sharedIds { 300, 310, 500, 1000, 2100, 2200, 10000, 100000 };
    std::set<juce::String> names;

    for (const int id : modSourceIds)
    {
        const auto info = getModSourceTypeInfo (id);
        EXPECT_EQ (info.typeId, id);
        EXPECT_NE (info.name, "Unknown");
        // Every listed mod source has the category "Unknown".
        EXPECT_EQ (info.category, "Unknown");
        EXPECT_EQ (info.sharedAcrossVoices, sharedIds.count (id) == 1) << id;
        // Only id 100000 has an empty description.
        EXPECT_EQ (info.description.isEmpty(), id == 100000) << id;
        names.insert (info.name);
    }

    EXPECT_EQ (names.size(), std::size (modSourceIds));
    EXPECT_EQ (getModSourceTypeInfo (2100).name, "MIDI PitchBend");
    EXPECT_EQ (getModSourceTypeInfo (2100).description, "MIDI Pitch Bend");
}

TEST (TypeRegistry, UnknownIdsGiveTheUnknownRecord)
{
    // The ids cover zero, a negative, a gap between listed ids and ids just past listed ones.
    for (const int id : { 0, -1, 1502, 12345, 100001 })
    {
        const auto device = getDeviceTypeInfo (id);
        EXPECT_EQ (device.typeId, 0);
        EXPECT_EQ (device.name, "Unknown");
        EXPECT_EQ (device.category, "Unknown");
        EXPECT_TRUE (device.description.isEmpty());
        EXPECT_EQ (device.numInputs + device.numOutputs, 0);

        const auto source = getModSourceTypeInfo (id);
        EXPECT_EQ (source.typeId, 0);
        EXPECT_EQ (source.name, "Unknown");
        EXPECT_EQ (source.category, "Unknown");
        EXPECT_TRUE (source.description.isEmpty());
        EXPECT_FALSE (source.sharedAcrossVoices);
    }
}

TEST (TypeRegistry, TheListedTypesAreExactlyThoseTheRegistriesKnowAndTheFactoriesMake)
{
    std::vector<int> listedDevices, listedSources;
    for (const auto& type : getRegisteredDeviceTypes())
        listedDevices.push_back (type.info.typeId);
    for (const auto& type : getRegisteredModSourceTypes())
        listedSources.push_back (type.info.typeId);

    std::vector<int> knownDevices, knownSources, madeDevices, madeSources;
    // Id 0 is skipped for the registries because the Unknown record itself has typeId 0 and would
    // count as known. The factories are still asked about 0.
    for (int id = -1; id <= 200000; ++id)
    {
        if (id != 0 && getDeviceTypeInfo (id).typeId == id)
            knownDevices.push_back (id);
        if (id != 0 && getModSourceTypeInfo (id).typeId == id)
            knownSources.push_back (id);
        if (createDevice (id, {}) != nullptr)
            madeDevices.push_back (id);
        if (createModSource (id, {}) != nullptr)
            madeSources.push_back (id);
    }

    // The ids in one list and not in the other, so that a failure names them.
    const auto unmatched = [] (const std::vector<int>& a, const std::vector<int>& b)
    {
        std::vector<int> ids;
        // set_symmetric_difference needs sorted input. The known and made lists are filled in
        // ascending id order, and the listed lists are checked by is_sorted below.
        std::set_symmetric_difference (a.begin(), a.end(), b.begin(), b.end(), std::back_inserter (ids));
        return ids;
    };

    EXPECT_TRUE (std::is_sorted (listedDevices.begin(), listedDevices.end()));
    EXPECT_TRUE (std::is_sorted (listedSources.begin(), listedSources.end()));
    // An empty difference means each list holds exactly the same ids, and a failure prints the ids
    // that differ.
    EXPECT_EQ (unmatched (listedDevices, knownDevices), std::vector<int>());
    EXPECT_EQ (unmatched (listedDevices, madeDevices), std::vector<int>());
    EXPECT_EQ (unmatched (listedSources, knownSources), std::vector<int>());
    EXPECT_EQ (unmatched (listedSources, madeSources), std::vector<int>());
}

TEST (TypeRegistry, EachTypeNamesTheClassesItsUnitsAreOf)
{
    // Devices and mod sources are checked with the same helper, each through its own factory.
    expectClassesAsRegistered (getRegisteredDeviceTypes(), createDevice);
    expectClassesAsRegistered (getRegisteredModSourceTypes(), createModSource);
}

TEST (TypeRegistry, EachTypesClassesAreDefinedInItsFamilyFolders)
{
    // A missing or misplaced class header fails with the class name attached.
    expectClassesInTheirFamilyFolders (getRegisteredDeviceTypes());
    expectClassesInTheirFamilyFolders (getRegisteredModSourceTypes());
}
} // namespace tarvex::test
