#include "EngineDocumentUpgradeSteps.h"

#include "DataModelIds.h"
#include "NumberText.h"

#include <array>
#include <initializer_list>

namespace tarvex
{
namespace
{
// Conventions every step follows: elements are found by name (the first of that name); a missing
// element makes that edit do nothing; units are selected by the exact text of their type id, so
// "6010.0" is not 6010; new elements go last, "type" before "value"; no undo, no listeners.

juce::String typeOf (const juce::ValueTree& element)
{
    return element[DataModelIds::type].toString();
}

juce::ValueTree appendElement (juce::ValueTree parent, const juce::Identifier& key, const char* type, const juce::var& value)
{
    juce::ValueTree element (key);
    element.setProperty (DataModelIds::type, type, nullptr);
    element.setProperty (DataModelIds::value, value, nullptr);
    parent.appendChild (element, nullptr);
    return element;
}

int roundedValue (const juce::ValueTree& element)
{
    return juce::roundToInt (numberOf (element[DataModelIds::value]));
}

// Calls edit for each element of the container whose unit type id, as text, is one of typeIds.
// The container must say it holds units of that kind.
template <typename Edit>
void forEachUnit (const juce::ValueTree& document, const char* containerKey, const char* unitType,
                  std::initializer_list<int> typeIds, Edit&& edit)
{
    const auto container = document.getChildWithName (containerKey);

    if (typeOf (container) != "container" || container[DataModelIds::containedtype].toString() != unitType)
        return;

    for (auto unit : container)
    {
        if (typeOf (unit) != unitType)
            continue;

        const auto id = unit[DataModelIds::value].toString();

        for (const int typeId : typeIds)
        {
            if (id == juce::String (typeId))
            {
                edit (unit);
                break;
            }
        }
    }
}

template <typename Edit>
void forEachDevice (const juce::ValueTree& document, std::initializer_list<int> typeIds, Edit&& edit)
{
    forEachUnit (document, "devices", "device", typeIds, std::forward<Edit> (edit));
}

// Moves a stored choice above 0 up by offset, for lists that gained entries below it.
void shiftChoiceIndex (const juce::ValueTree& parent, const char* key, int offset)
{
    auto choice = parent.getChildWithName (key);

    if (typeOf (choice) != "int")
        return;

    if (const int n = roundedValue (choice); n >= 1)
        choice.setProperty (DataModelIds::value, (double) (n + offset), nullptr);
}

// Gives a unit's int parameter a fixed value, creating the parameter when it is missing.
void setIntParameter (juce::ValueTree unit, const char* key, int value)
{
    auto parameter = unit.getChildWithName (key);

    if (! parameter.isValid())
    {
        parameter = juce::ValueTree (key);
        unit.appendChild (parameter, nullptr);
    }

    parameter.setProperty (DataModelIds::type, "int", nullptr);
    parameter.setProperty (DataModelIds::value, value, nullptr);
}

// Turns a plain float parameter into a modulation target of the given type whose value child holds
// the old value.
void convertToModTarget (juce::ValueTree parameter, const char* targetType, const char* valueKey, double value)
{
    parameter.setProperty (DataModelIds::type, "modtarget", nullptr);
    parameter.setProperty (DataModelIds::value, targetType, nullptr);
    appendElement (parameter, valueKey, "float", value);
}

// Sets the display name of a modulation target, when it has a "name" child.
void renameModTarget (const juce::ValueTree& unit, const char* targetKey, const char* name)
{
    if (auto nameElement = unit.getChildWithName (targetKey).getChildWithName ("name"); nameElement.isValid())
        nameElement.setProperty (DataModelIds::value, name, nullptr);
}

//==============================================================================
void upgradeControlMode (juce::ValueTree& document)
{
    shiftChoiceIndex (document.getChildWithName ("control"), "ctrlmode", 1);
}

// "FFT Shift" became a mode of "Pitch Shift".
void upgradeFftShiftDevices (juce::ValueTree& document)
{
    forEachDevice (document, { 6010 }, [] (juce::ValueTree device)
    {
        device.setProperty (DataModelIds::value, 6015, nullptr);
        appendElement (device, "algo", "int", 0);
    });
}

// The threshold of "Comp" became modulatable.
void upgradeCompressorThreshold (juce::ValueTree& document)
{
    forEachDevice (document, { 9000 }, [] (juce::ValueTree device)
    {
        if (auto threshold = device.getChildWithName ("thresh"); threshold.isValid())
        {
            // The target's value is a single-precision float.
            const auto storedThreshold = static_cast<float> (numberOf (threshold[DataModelIds::value]));
            convertToModTarget (threshold, "400", "generic", storedThreshold);
        }
    });
}

void upgradeFixedDelayTime (juce::ValueTree& document)
{
    forEachDevice (document, { 5200 }, [] (const juce::ValueTree& device)
    {
        if (auto time = device.getChildWithName ("dlytime"); time.isValid())
            time.setProperty (DataModelIds::type, "float", nullptr);
    });
}

void addLatencySettings (juce::ValueTree& document)
{
    if (! document.getChildWithName ("latcomp").isValid())
        appendElement (document, "latcomp", "bool", 0);

    if (! document.getChildWithName ("latms").isValid())
        appendElement (document, "latms", "float", 0);
}

void upgradeEnvelopeDepthNames (juce::ValueTree& document)
{
    forEachUnit (document, "modsources", "modsource", { 101, 150, 200 }, [] (const juce::ValueTree& source)
    {
        renameModTarget (source, "gain", "Depth");
    });
}

void upgradePitchShiftAlgorithm (juce::ValueTree& document)
{
    forEachDevice (document, { 6015 }, [] (const juce::ValueTree& device) { setIntParameter (device, "algo", 1); });
}

// Older documents normalised impulse responses the legacy way whenever "snorm" was on.
void upgradeIrVerbNormalisation (juce::ValueTree& document)
{
    forEachDevice (document, { 8000 }, [] (juce::ValueTree device)
    {
        if (const auto normalise = device.getChildWithName ("snorm"); normalise.isValid())
            appendElement (device, "snormleg", "bool", integerOf (normalise[DataModelIds::value]) != 0 ? 1 : 0);
    });
}

// The crossover frequencies of the band splits became modulatable.
void upgradeBandSplitCrossovers (juce::ValueTree& document)
{
    static const juce::StringArray crossoverKeys { "crossfreq", "crossfreqlow", "crossfreqmid", "crossfreqhi",
                                                   "crossfreqlowmid", "crossfreqhimid", "crossfreqlowhi", "crossfreqhihi" };

    forEachDevice (document, { 3100, 3150, 3200, 3250 }, [] (const juce::ValueTree& device)
    {
        for (auto parameter : device)
            if (crossoverKeys.contains (parameter.getType().toString()))
                convertToModTarget (parameter, "500", "freq", numberOf (parameter[DataModelIds::value]));
    });
}

void upgradeVocoderType (juce::ValueTree& document)
{
    forEachDevice (document, { 9500 }, [] (const juce::ValueTree& device) { setIntParameter (device, "tpe", 1); });
}

// Two filter types were inserted before the eighth.
void upgradeMultiFilterType (juce::ValueTree& document)
{
    forEachDevice (document, { 4000 }, [] (const juce::ValueTree& device)
    {
        auto type = device.getChildWithName ("filtertpe");

        if (typeOf (type) != "int")
            return;

        if (const int n = roundedValue (type); n >= 8)
            type.setProperty (DataModelIds::value, (double) (n + 2), nullptr);
    });
}

void upgradeSubOctaverGainNames (juce::ValueTree& document)
{
    forEachDevice (document, { 6030 }, [] (const juce::ValueTree& device)
    {
        renameModTarget (device, "oc1gain", "Oct1 Gain");
        renameModTarget (device, "oc2gain", "Oct2 Gain");
    });
}

// Three lower settings were inserted before the first limiter level.
void upgradeLimiterSetting (juce::ValueTree& document)
{
    shiftChoiceIndex (document, "limiter", 3);
}

// Latency compensation gained a manual mode: the switch became a choice.
void retypeLatencyCompensation (juce::ValueTree& document)
{
    if (auto compensation = document.getChildWithName ("latcomp"); compensation.isValid())
        compensation.setProperty (DataModelIds::type, "int", nullptr);
}

// Older documents crushed asymmetrically; new devices default to symmetric.
void upgradeDecimatorCrushMode (juce::ValueTree& document)
{
    forEachDevice (document, { 1900 }, [] (const juce::ValueTree& device) { setIntParameter (device, "crshmde", 0); });
}

//==============================================================================
struct UpgradeStep
{
    int threshold; // runs for documents older than this version
    void (*apply) (juce::ValueTree& document);
};

// In the order they run.
constexpr std::array upgradeSteps {
    UpgradeStep { 8, upgradeControlMode },
    UpgradeStep { 32, upgradeFftShiftDevices },
    UpgradeStep { 38, upgradeCompressorThreshold },
    UpgradeStep { 43, upgradeFixedDelayTime },
    UpgradeStep { 43, addLatencySettings },
    UpgradeStep { 44, upgradeEnvelopeDepthNames },
    UpgradeStep { 47, upgradePitchShiftAlgorithm },
    UpgradeStep { 51, upgradeIrVerbNormalisation },
    UpgradeStep { 52, upgradeBandSplitCrossovers },
    UpgradeStep { 52, upgradeVocoderType },
    UpgradeStep { 52, upgradeMultiFilterType },
    UpgradeStep { 53, upgradeSubOctaverGainNames },
    UpgradeStep { 55, upgradeLimiterSetting },
    UpgradeStep { 58, retypeLatencyCompensation },
    UpgradeStep { 58, upgradeDecimatorCrushMode },
};
} // namespace

void runDocumentUpgradeSteps (juce::ValueTree& document, int version)
{
    for (const auto& step : upgradeSteps)
        if (version < step.threshold)
            step.apply (document);
}
} // namespace tarvex
