#include "ModSourceTypeRegistry.h"

#include <array>

namespace tarvex
{
namespace
{
struct ModSourceTypeRow
{
    int typeId;
    const char* name;
    bool sharedAcrossVoices;
    const char* description;
};

constexpr bool shared = true, perVoice = false;

constexpr std::array modSourceTypes {
    ModSourceTypeRow { 100, "AR", perVoice, "AR Envelope" },
    ModSourceTypeRow { 101, "ADSR", perVoice, "ADSR Envelope" },
    ModSourceTypeRow { 150, "Curve", perVoice, "Custom Envelope" },
    ModSourceTypeRow { 200, "LFO", perVoice, "LFO with basic or custom shapes" },
    ModSourceTypeRow { 300, "Env Follow", shared, "Audio Envelope Follower" },
    ModSourceTypeRow { 310, "Transient", shared, "Audio Transient Follower" },
    ModSourceTypeRow { 400, "Change", perVoice, "Analyzes rate of change of another mod source" },
    ModSourceTypeRow { 410, "Mapping", perVoice, "Maps input to a user definable curve" },
    ModSourceTypeRow { 430, "Smooth", perVoice, "Smoothes input with adjustable rise and fall times" },
    ModSourceTypeRow { 440, "Spring", perVoice, "Applies spring physics to input" },
    ModSourceTypeRow { 500, "Pitch Tracker", shared, "Analyzes pitch of monophonic sources" },
    ModSourceTypeRow { 600, "Formula", perVoice, "An expression calculator that lets you use arbitrary formulas to combinine other mod sources" },
    ModSourceTypeRow { 700, "Delay", perVoice, "Delays another mod source" },
    ModSourceTypeRow { 1000, "Macro", shared, "Macro" },
    ModSourceTypeRow { 2000, "MIDI Velocity", perVoice, "MIDI Velocity" },
    ModSourceTypeRow { 2050, "MIDI Key", perVoice, "MIDI Key" },
    ModSourceTypeRow { 2100, "MIDI PitchBend", shared, "MIDI Pitch Bend" },
    ModSourceTypeRow { 2200, "MIDI CC", shared, "MIDI Controller" },
    ModSourceTypeRow { 2300, "MIDI Gate", perVoice, "Gate on/off state" },
    ModSourceTypeRow { 10000, "Intonation", shared, "Intonation comparison tool" },
    ModSourceTypeRow { 11000, "OSC Send", perVoice, "Sends modulation data via OSC" },
    ModSourceTypeRow { 100000, "Core Macro", shared, "" },
};

static_assert (modSourceTypes.size() == 22);
} // namespace

ModSourceTypeInfo getModSourceTypeInfo (int typeId)
{
    for (const auto& row : modSourceTypes)
        if (row.typeId == typeId)
            return { row.typeId, row.name, row.description, "Unknown", row.sharedAcrossVoices };

    return { 0, "Unknown", {}, "Unknown", false };
}
} // namespace tarvex
