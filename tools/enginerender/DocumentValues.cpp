/*
 * Flattens a unit's values into slash-joined keys and parses text back into them. collectValues
 * walks a node's children and records each settable leaf under a path such as "group/key". The
 * text functions render those leaves for listings. applySetting takes a "unit/key=text" setting,
 * finds the unit by name or uuid among the units allUnits gathers, finds the value through
 * findValue, and sets it through setValueFromText. Parsing never clamps: text that is out of range
 * or unreadable is refused with a message naming what would be accepted, and the value stays as it
 * was.
 */
#include "DocumentValues.h"

#include "CommandLineText.h"

#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelContainerBase.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelInt.h"
#include "datamodel/DataModelModTargetBase.h"
#include "datamodel/DataModelSampleFile.h"
#include "datamodel/DataModelString.h"
#include "datamodel/DataModelUuid.h"
#include "datamodel/TarvexDataModel.h"

#include <cmath>
#include <cstdlib>

namespace quorvane::enginerender
{
namespace
{
    using namespace tarvex;

    // Choices are looked for among this many values at most.
    constexpr int largestChoiceSearch = 1024;

    bool isLeaf (const DataModelBase& node)
    {
        // Sample files also cast to DataModelString but are not leaves here, so collectInto looks
        // through their children instead of listing them.
        return dynamic_cast<const DataModelFloat*> (&node) != nullptr || dynamic_cast<const DataModelInt*> (&node) != nullptr
            || dynamic_cast<const DataModelBool*> (&node) != nullptr
            || (dynamic_cast<const DataModelString*> (&node) != nullptr && dynamic_cast<const DataModelSampleFile*> (&node) == nullptr);
    }

    // Nested units and containers have values of their own, never the owner's.
    bool isOwnedPart (const DataModelBase& node)
    {
        return dynamic_cast<const DataModelUnitBase*> (&node) == nullptr && dynamic_cast<const DataModelContainerBase*> (&node) == nullptr;
    }

    void collectInto (std::vector<DocumentValue>& values, DataModelBase& node, const juce::String& prefix)
    {
        for (auto* child : node.getChildren())
        {
            const auto tag = child->getTag().toString();
            // Names and uuids identify, they are not settings.
            if (tag == "uuid" || tag == "name" || ! isOwnedPart (*child))
                continue;

            // Keys grow by one tag per level: a float "gain" inside a group "out" becomes
            // "out/gain". Recursion stays within owned parts.
            const auto key = prefix + tag;
            if (isLeaf (*child))
                values.push_back ({ key, child });
            else
                collectInto (values, *child, key + "/");
        }
    }

    // The integer whose text is the given one, when the value has texts.
    std::optional<int> choiceFor (const DataModelInt& value, const juce::String& text)
    {
        // An int whose minimum has no text is treated as plain numbers and never searched.
        // Otherwise the trimmed input is compared without regard to case, so "low" finds "Low".
        if (value.getTextForValue (value.getMinValue()).isEmpty())
            return std::nullopt;

        // The search stops at min + 1024, so texts of larger values are neither matched nor
        // listed.
        const auto last = std::min (value.getMaxValue(), value.getMinValue() + largestChoiceSearch);
        for (int v = value.getMinValue(); v <= last; ++v)
            if (value.getTextForValue (v).equalsIgnoreCase (text.trim()))
                return v;
        return std::nullopt;
    }

    juce::String choicesOf (const DataModelInt& value)
    {
        juce::StringArray texts;
        const auto last = std::min (value.getMaxValue(), value.getMinValue() + largestChoiceSearch);
        // Every text from the minimum up to the cap is joined, including any empty text within the
        // range.
        for (int v = value.getMinValue(); v <= last; ++v)
            texts.add (value.getTextForValue (v));
        return texts.joinIntoString (", ");
    }

    // The number at the start of the text, when what follows is a unit ("dB", "Hz", "ms", "%").
    std::optional<double> leadingNumber (const juce::String& text)
    {
        const auto trimmed = text.trim();
        const auto* start = trimmed.toRawUTF8();
        char* end = nullptr;
        // strtod reads the leading number and leaves end just after it. No digits, infinity or NaN
        // mean no number.
        const double value = std::strtod (start, &end);
        if (end == start || ! std::isfinite (value))
            return std::nullopt;

        const auto rest = juce::String::fromUTF8 (end).trim();
        // The rest may only be letters or '%', and an empty rest passes. "-6 dB" gives -6,
        // "3.5kHz" gives 3.5 with no unit conversion, and "6 dB!" is refused.
        return rest.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ%") ? std::optional<double> (value) : std::nullopt;
    }

    juce::String number (double value)
    {
        // Up to six significant decimals, without trailing zeros.
        auto text = juce::String (value, 6);
        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        return text == "-0" ? juce::String ("0") : text;
    }

    juce::String outsideRange (double lowest, double highest)
    {
        return "outside its range " + number (lowest) + " .. " + number (highest);
    }

    bool refuse (juce::String& error, const juce::String& reason)
    {
        // Writing the reason and returning false together lets callers refuse in one statement.
        error = reason;
        return false;
    }

    bool matchesUuid (const DataModelUnitBase& unit, const juce::String& text)
    {
        // Hyphens are dropped and letters lowered, so either uuid form works. Exactly 32 hex
        // digits must then equal the uuid's string form.
        const auto digits = text.removeCharacters ("-").toLowerCase();
        return digits.length() == 32 && digits.containsOnly ("0123456789abcdef") && unit.getUuidValue().getUuid().toString() == digits;
    }

    juce::String unitNames (const TarvexDataModel& document)
    {
        // "document" is listed first because applySetting accepts it as an owner besides the
        // units' names.
        juce::StringArray names { "document" };
        for (const auto* unit : allUnits (document))
            names.add (tools::shownArgument (unit->getNameValue().getValueVar().toString()).quoted());
        return names.joinIntoString (", ");
    }

    juce::String keysOf (DataModelBase& owner)
    {
        juce::StringArray keys;
        for (const auto& value : collectValues (owner))
            keys.add (value.key);
        return keys.joinIntoString (", ");
    }
} // namespace

std::vector<DataModelUnitBase*> allUnits (const TarvexDataModel& document)
{
    std::vector<DataModelUnitBase*> units;
    // Units come in this container order: devices, then macro, MIDI, AR and other modulation
    // sources. Elements that are not units are skipped. findUnit's "first match" follows this
    // order.
    for (const auto* container : std::initializer_list<const DataModelContainerBase*> {
             &document.getDevices(), &document.getMacroModSources(), &document.getMidiModSources(), &document.getArModSources(),
             &document.getModSources() })
        for (int i = 0; i < container->getNumElements(); ++i)
            if (auto* unit = dynamic_cast<DataModelUnitBase*> (container->getElement (i)))
                units.push_back (unit);
    return units;
}

DataModelUnitBase* findUnit (const TarvexDataModel& document, const juce::String& nameOrUuid)
{
    const auto units = findUnits (document, nameOrUuid);
    // Returns the first match in allUnits order. Callers that must refuse an ambiguous name use
    // findUnits instead.
    return units.empty() ? nullptr : units.front();
}

std::vector<DataModelUnitBase*> findUnits (const TarvexDataModel& document, const juce::String& nameOrUuid)
{
    std::vector<DataModelUnitBase*> units;
    // A unit whose name equals its own uuid text is still added only once, since both tests are in
    // one condition.
    for (auto* unit : allUnits (document))
        if (unit->getNameValue().valueEquals (nameOrUuid) || matchesUuid (*unit, nameOrUuid))
            units.push_back (unit);
    return units;
}

juce::String sharedNameError (const juce::String& name, const std::vector<DataModelUnitBase*>& units)
{
    juce::StringArray uuids;
    for (const auto* unit : units)
        uuids.add (unit->getUuidValue().getUuid().toString());
    // For example: 2 units are named "Osc": name one by its uuid (…, …).
    return juce::String ((int) units.size()) + " units are named " + tools::shownArgument (name).quoted() + ": name one by its uuid ("
         + uuids.joinIntoString (", ") + ")";
}

std::vector<DocumentValue> collectValues (DataModelBase& owner)
{
    std::vector<DocumentValue> values;
    collectInto (values, owner, {});
    return values;
}

DataModelBase* findValue (DataModelBase& owner, const juce::String& key)
{
    // An exact key is tried first. Only if none matches does the key count as a modulation
    // target's, and the first float directly under that target is returned: "cutoff" may give
    // "cutoff/amount".
    const auto values = collectValues (owner);
    for (const auto& value : values)
        if (value.key == key)
            return value.node;

    // A target by its own key: the number its modulation moves, its first float.
    for (const auto& value : values)
        if (value.key.startsWith (key + "/") && dynamic_cast<DataModelFloat*> (value.node) != nullptr
            && dynamic_cast<DataModelModTargetBase*> (value.node->getParent()) != nullptr)
            return value.node;
    return nullptr;
}

juce::String plainValue (const DataModelBase& value)
{
    // Strings and other types give an empty result, which listValues reads as "no plain form" and
    // so prints the text alone.
    if (const auto* f = dynamic_cast<const DataModelFloat*> (&value)) return number (f->getLiveValue());
    if (const auto* i = dynamic_cast<const DataModelInt*> (&value)) return juce::String (i->getLiveValue());
    if (dynamic_cast<const DataModelBool*> (&value) != nullptr) return (bool) value.getValueVar() ? "1" : "0";
    return {};
}

juce::String valueText (const DataModelBase& value)
{
    // An int whose value has no text falls through to its plain number.
    if (const auto* i = dynamic_cast<const DataModelInt*> (&value))
        if (const auto text = i->getTextForValue (i->getLiveValue()); text.isNotEmpty())
            return text;
    if (dynamic_cast<const DataModelBool*> (&value) != nullptr)
        return (bool) value.getValueVar() ? "on" : "off";
    if (dynamic_cast<const DataModelString*> (&value) != nullptr)
        return tools::shownArgument (value.getValueVar().toString()).quoted();
    return plainValue (value);
}

juce::String rangeText (const DataModelBase& value)
{
    if (const auto* f = dynamic_cast<const DataModelFloat*> (&value))
        return number (f->getMinValue()) + " .. " + number (f->getMaxValue());
    if (const auto* i = dynamic_cast<const DataModelInt*> (&value))
        return i->getTextForValue (i->getMinValue()).isNotEmpty() ? choicesOf (*i)
                                                                   : juce::String (i->getMinValue()) + " .. " + juce::String (i->getMaxValue());
    if (dynamic_cast<const DataModelBool*> (&value) != nullptr)
        return "off, on";
    return {};
}

bool setValueFromText (DataModelBase& value, const juce::String& text, juce::String& error)
{
    if (auto* f = dynamic_cast<DataModelFloat*> (&value))
    {
        const auto v = leadingNumber (text);
        if (! v)
            return refuse (error, "not a number");
        // Compared as the float it becomes, so that the range ends --list prints (0.001) are inside.
        const auto asFloat = (float) *v;
        // The range is checked before setValue, so a value outside it is refused and the stored
        // value is left unchanged.
        if (asFloat < f->getMinValue() || asFloat > f->getMaxValue())
            return refuse (error, outsideRange (f->getMinValue(), f->getMaxValue()));
        f->setValue (asFloat);
        return true;
    }

    if (auto* i = dynamic_cast<DataModelInt*> (&value))
    {
        // Choice texts are tried before numbers. The number path accepts "2" or "2 dB" but refuses
        // 2.5. The 1e9 bound keeps the int cast within range.
        auto v = choiceFor (*i, text);
        if (! v)
            if (const auto n = leadingNumber (text); n && *n == std::floor (*n) && std::abs (*n) < 1.0e9)
                v = (int) *n;
        if (! v)
            return refuse (error, (i->getTextForValue (i->getMinValue()).isNotEmpty() ? "not one of " : "not a whole number in ") + rangeText (*i));
        if (*v < i->getMinValue() || *v > i->getMaxValue())
            return refuse (error, outsideRange (i->getMinValue(), i->getMaxValue()));
        i->setValue (*v);
        return true;
    }

    if (auto* b = dynamic_cast<DataModelBool*> (&value))
    {
        const auto word = text.trim().toLowerCase();
        // The words are matched after trimming and lowering case, so "ON" and " Yes " both count.
        if (juce::StringArray { "on", "1", "true", "yes" }.contains (word))
            b->setValue (true);
        else if (juce::StringArray { "off", "0", "false", "no" }.contains (word))
            b->setValue (false);
        else
            return refuse (error, "on or off");
        return true;
    }

    if (auto* s = dynamic_cast<DataModelString*> (&value))
    {
        // A string takes the text as given, including an empty one.
        s->setValue (text);
        return true;
    }

    error = "not a value that can be set";
    return false;
}

bool applySetting (TarvexDataModel& document, const juce::String& setting, juce::String& error)
{
    // The split is at the first '=', so the text may itself contain '='. A setting without '='
    // uses all of it as the path and an empty text.
    const auto path = setting.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = setting.fromFirstOccurrenceOf ("=", false, false).trim();

    // Names may hold "/" themselves: the first split whose left side names a unit counts.
    for (int slash = path.indexOfChar ('/'); slash > 0; slash = path.indexOfChar (slash + 1, '/'))
    {
        const auto unitName = path.substring (0, slash);
        const auto key = path.substring (slash + 1);
        // "document" is checked before names are searched, so a unit named "document" cannot be
        // reached by that name here.
        const bool isDocument = unitName == "document";
        const auto units = isDocument ? std::vector<DataModelUnitBase*> {} : findUnits (document, unitName);
        if (! isDocument && units.empty())
            continue;

        // A name shared by several units is refused and never resolved to the first one.
        if (units.size() > 1)
        {
            error = "--set " + tools::shownArgument (setting).quoted() + ": " + sharedNameError (unitName, units);
            return false;
        }

        DataModelBase* const owner = isDocument ? static_cast<DataModelBase*> (&document) : units.front();

        // When the key is unknown, the error lists every key the owner has.
        auto* value = findValue (*owner, key);
        if (value == nullptr)
        {
            error = "--set " + tools::shownArgument (setting).quoted() + ": " + tools::shownArgument (unitName).quoted() + " has no value "
                  + tools::shownArgument (key).quoted() + " (it has: " + keysOf (*owner) + ")";
            return false;
        }

        juce::String reason;
        if (! setValueFromText (*value, text, reason))
        {
            error = "--set " + tools::shownArgument (setting).quoted() + ": " + tools::shownArgument (text).quoted() + " is " + reason;
            return false;
        }
        return true;
    }

    // Reached when the path has no slash or no split names a unit. The name shown is everything
    // before the last slash, which is empty when there is no slash.
    error = "--set " + tools::shownArgument (setting).quoted() + ": no unit "
          + tools::shownArgument (path.upToLastOccurrenceOf ("/", false, false)).quoted() + " (units: " + unitNames (document) + ")";
    return false;
}
} // namespace quorvane::enginerender
