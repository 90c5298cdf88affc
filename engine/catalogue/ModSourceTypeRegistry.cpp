/*
 * Keeps every modulation-source type as a compile-time table and answers lookups by id and full
 * listings from it, in the same way as the device registry. A row has fewer columns here. Each row
 * sets whether one runtime unit serves all voices. The code family is the single folder "sources"
 * for every row, and the category is filled in as "Unknown" for every type. The rows are in
 * ascending id order, and the listing keeps that order.
 */
#include "ModSourceTypeRegistry.h"

#include "RegisteredTypes.h"

#include <array>

namespace tarvex
{
namespace
{
// One row per source type, holding only literals and a bool so the table can be constexpr.
struct ModSourceTypeRow
{
    int typeId;
    const char* name;
    // Whether one runtime unit serves all voices. It is set per row: "MIDI PitchBend" is shared,
    // while "MIDI Key" is per voice.
    bool sharedAcrossVoices;
    const char* documentClass;
    const char* runtimeClass;
    const char* description;
};

ModSourceTypeInfo infoOf (const ModSourceTypeRow& row)
{
    // Positional initialisation in ModSourceTypeInfo's field order: id, name, description,
    // category, shared. The category is a fixed literal, not taken from the row.
    return { row.typeId, row.name, row.description, "Unknown", row.sharedAcrossVoices };
}

// Named constants, so each row reads "shared" or "perVoice" instead of a bare true or false.
constexpr bool shared = true, perVoice = false;

// Every source type's code lives in one family folder, so the rows name only the type's classes
// (RegisteredTypes.h). A new type adds its row here and its case to ModSourceFactory.cpp.
constexpr const char* sourcesFamily = "sources";

// The ids match the cases in ModSourceFactory.cpp one for one. The last row has an empty
// description.
constexpr std::array modSourceTypes {
    ModSourceTypeRow { 100, "AR", perVoice, "DataModelArModSource", "SynthArModSource", "AR Envelope" },
    ModSourceTypeRow { 101, "ADSR", perVoice, "DataModelAdsrModSource", "SynthAdsrModSource", "ADSR Envelope" },
    ModSourceTypeRow { 150, "Curve", perVoice, "DataModelCurveModSource", "SynthCurveModSource", "Custom Envelope" },
    ModSourceTypeRow { 200, "LFO", perVoice, "DataModelLfoModSource", "SynthLfoModSource", "LFO with basic or custom shapes" },
    ModSourceTypeRow { 300, "Env Follow", shared, "DataModelEnvelopeFollowerModSource", "SynthEnvelopeFollowerModSource", "Audio Envelope Follower" },
    ModSourceTypeRow { 310, "Transient", shared, "DataModelTransientFollowerModSource", "SynthTransientFollowerModSource", "Audio Transient Follower" },
    ModSourceTypeRow { 400, "Change", perVoice, "DataModelChangeAnalyzerModSource", "SynthChangeAnalyzerModSource", "Analyzes rate of change of another mod source" },
    ModSourceTypeRow { 410, "Mapping", perVoice, "DataModelMappingModSource", "SynthMappingModSource", "Maps input to a user definable curve" },
    ModSourceTypeRow { 430, "Smooth", perVoice, "DataModelFilterModSource", "SynthFilterModSource", "Smoothes input with adjustable rise and fall times" },
    ModSourceTypeRow { 440, "Spring", perVoice, "DataModelSpringModSource", "SynthSpringModSource", "Applies spring physics to input" },
    ModSourceTypeRow { 500, "Pitch Tracker", shared, "DataModelPitchTrackerModSource", "SynthPitchTrackerModSource", "Analyzes pitch of monophonic sources" },
    ModSourceTypeRow { 600, "Formula", perVoice, "DataModelScriptModSource", "SynthScriptModSource", "An expression calculator that lets you use arbitrary formulas to combinine other mod sources" },
    ModSourceTypeRow { 700, "Delay", perVoice, "DataModelDelayModSource", "SynthDelayModSource", "Delays another mod source" },
    ModSourceTypeRow { 1000, "Macro", shared, "DataModelMacroModSource", "SynthMacroModSource", "Macro" },
    ModSourceTypeRow { 2000, "MIDI Velocity", perVoice, "DataModelMidiVelocityModSource", "SynthMidiVelocityModSource", "MIDI Velocity" },
    ModSourceTypeRow { 2050, "MIDI Key", perVoice, "DataModelMidiKeyModSource", "SynthMidiKeyModSource", "MIDI Key" },
    ModSourceTypeRow { 2100, "MIDI PitchBend", shared, "DataModelMidiPitchBendModSource", "SynthMidiPitchBendModSource", "MIDI Pitch Bend" },
    ModSourceTypeRow { 2200, "MIDI CC", shared, "DataModelMidiCCModSource", "SynthMidiCCModSource", "MIDI Controller" },
    ModSourceTypeRow { 2300, "MIDI Gate", perVoice, "DataModelMidiGateModSource", "SynthMidiGateModSource", "Gate on/off state" },
    ModSourceTypeRow { 10000, "Intonation", shared, "DataModelIntonationToolModSource", "SynthIntonationToolModSource", "Intonation comparison tool" },
    ModSourceTypeRow { 11000, "OSC Send", perVoice, "DataModelOSCSenderModSource", "SynthOSCSenderModSource", "Sends modulation data via OSC" },
    ModSourceTypeRow { 100000, "Core Macro", shared, "DataModelCoreMacroModSource", "SynthCoreMacroModSource", "" },
};

// Pins the table at 22 rows, matching the factory's 22 cases. A row added without updating this
// count will not compile.
static_assert (modSourceTypes.size() == 22);
} // namespace

// Linear search; the first matching row wins. For example, 2100 gives "MIDI PitchBend" with
// sharedAcrossVoices true.
ModSourceTypeInfo getModSourceTypeInfo (int typeId)
{
    for (const auto& row : modSourceTypes)
        if (row.typeId == typeId)
            return infoOf (row);

    // The fallback has id 0, which no row uses, and counts as not shared. A caller that misses
    // therefore treats the source as per voice.
    return { 0, "Unknown", {}, "Unknown", false };
}

std::vector<RegisteredType<ModSourceTypeInfo>> getRegisteredModSourceTypes()
{
    std::vector<RegisteredType<ModSourceTypeInfo>> types;
    for (const auto& row : modSourceTypes)
        types.push_back ({ infoOf (row), { sourcesFamily, row.documentClass, row.runtimeClass } });
    return types;
}
} // namespace tarvex
