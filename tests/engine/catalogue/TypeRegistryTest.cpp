#include "catalogue/DeviceTypeRegistry.h"
#include "catalogue/ModSourceTypeRegistry.h"

#include <gtest/gtest.h>

#include <set>

namespace tarvex::test
{
namespace
{
constexpr int deviceIds[] = { 1000, 1010, 1100, 1110, 1120, 1500, 1501, 1510, 1600, 1700, 1800, 1900, 2000, 2010, 2020,
                              2030, 3000, 3100, 3150, 3200, 3250, 4000, 4010, 4050, 4060, 4070, 4075, 4080, 4100, 4200,
                              5000, 5010, 5100, 5200, 5300, 5400, 5500, 6000, 6010, 6015, 6020, 6030, 7000, 7010, 7020,
                              7030, 7100, 7110, 8000, 8010, 9000, 9001, 9010, 9011, 9500, 9510, 9520, 10000, 10010, 11000 };

constexpr int modSourceIds[] = { 100, 101, 150, 200, 300, 310, 400, 410, 430, 440, 500,
                                 600, 700, 1000, 2000, 2050, 2100, 2200, 2300, 10000, 11000, 100000 };
} // namespace

TEST (TypeRegistry, EveryDeviceIdHasItsOwnRecord)
{
    std::set<juce::String> names;

    for (const int id : deviceIds)
    {
        const auto info = getDeviceTypeInfo (id);
        EXPECT_EQ (info.typeId, id);
        EXPECT_NE (info.name, "Unknown");
        EXPECT_NE (info.category, "Unknown");
        EXPECT_FALSE (info.description.isEmpty());
        EXPECT_TRUE (info.numInputs >= 0 && info.numInputs <= 2) << id;
        EXPECT_TRUE (info.numOutputs >= 0 && info.numOutputs <= 6) << id;
        EXPECT_FALSE (info.sharedAcrossVoices);
        names.insert (info.name);
    }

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
        EXPECT_EQ (info.category, "Unknown");
        EXPECT_EQ (info.sharedAcrossVoices, sharedIds.count (id) == 1) << id;
        EXPECT_EQ (info.description.isEmpty(), id == 100000) << id;
        names.insert (info.name);
    }

    EXPECT_EQ (names.size(), std::size (modSourceIds));
    EXPECT_EQ (getModSourceTypeInfo (2100).name, "MIDI PitchBend");
    EXPECT_EQ (getModSourceTypeInfo (2100).description, "MIDI Pitch Bend");
}

TEST (TypeRegistry, UnknownIdsGiveTheUnknownRecord)
{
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
} // namespace tarvex::test
