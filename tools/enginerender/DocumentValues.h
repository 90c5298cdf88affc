#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tarvex
{
class DataModelBase;
class DataModelUnitBase;
class TarvexDataModel;
} // namespace tarvex

namespace quorvane::enginerender
{
// The document's settable values as a user names them: a unit (device or source, by name or
// uuid, or "document" for the document's own settings) and a key, the child's tag, with "/" into
// composites ("cutoff/freq"). A modulation target's own key stands for its first number.

// Every unit: devices, then the macro, MIDI, envelope and general sources.
std::vector<tarvex::DataModelUnitBase*> allUnits (const tarvex::TarvexDataModel& document);

// The first unit whose name or uuid (32 hex digits, dashes allowed) is the text; null for none.
tarvex::DataModelUnitBase* findUnit (const tarvex::TarvexDataModel& document, const juce::String& nameOrUuid);

// Every unit whose name or uuid is the text, in allUnits order: a name may be given to several.
std::vector<tarvex::DataModelUnitBase*> findUnits (const tarvex::TarvexDataModel& document, const juce::String& nameOrUuid);

// Why a name that several units share names none of them, with their uuids.
juce::String sharedNameError (const juce::String& name, const std::vector<tarvex::DataModelUnitBase*>& units);

struct DocumentValue
{
    juce::String key;
    tarvex::DataModelBase* node = nullptr; // a float, int, bool or string value
};

// The values of a unit, or of the document itself (without its containers), in child order;
// names and uuids left out.
std::vector<DocumentValue> collectValues (tarvex::DataModelBase& owner);

// The value of a key, also a modulation target's own key; null for none.
tarvex::DataModelBase* findValue (tarvex::DataModelBase& owner, const juce::String& key);

// "-6", "on", "2x": the live value as text, the choice's text where the value has texts.
juce::String valueText (const tarvex::DataModelBase& value);
// The number behind the text; empty for strings.
juce::String plainValue (const tarvex::DataModelBase& value);
// "-96 .. 24", "off/on", the choices, or empty.
juce::String rangeText (const tarvex::DataModelBase& value);

// Sets the value through the document (its own change scope) from a value text or a plain number
// (a unit after the number is allowed: "-6 dB"); false with the reason for anything outside the
// value's range or choices.
bool setValueFromText (tarvex::DataModelBase& value, const juce::String& text, juce::String& error);

// Resolves "unit/key=text" and sets it; false with the reason, listing what exists.
bool applySetting (tarvex::TarvexDataModel& document, const juce::String& setting, juce::String& error);
} // namespace quorvane::enginerender
