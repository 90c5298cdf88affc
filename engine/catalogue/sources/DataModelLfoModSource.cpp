/*
 * Creates the LFO's parameters and runtime unit, and names its shapes. The "lfotype" range runs
 * from Shape::sine to Shape::custom, so the seven names in shapeToText line up with the enum in
 * order.
 */
#include "DataModelLfoModSource.h"

#include "catalogue/PlayedUserCurve.h"
#include "datamodel/ChoiceText.h"
#include "units/sources/SynthLfoModSource.h"

#include <array>

namespace tarvex
{
DataModelLfoModSource::DataModelLfoModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

void DataModelLfoModSource::createParameters()
{
    // Added without a label, unlike the other targets.
    rate = addModTarget (std::make_unique<DataModelRateModTarget> ("rate")); // keeps its own name, "Rate"
    // Sine by default, with a range of 0..6 in steps of 1.
    shape = addParameter (std::make_unique<DataModelInt> ("lfotype", sine, sine, custom, 1, shapeToText));
    retrigger = addParameter (std::make_unique<DataModelBool> ("lforetrig", false));
    transportSync = addParameter (std::make_unique<DataModelBool> ("transsync", false));
    // Bipolar by default.
    bipolar = addParameter (std::make_unique<DataModelBool> ("lfobipol", true));
    // An offset of 0..1 cycles in 0.01 steps, 0 by default.
    phaseOffset = addParameter (std::make_unique<DataModelFloat> ("lfophase", 0.0f, 0.0f, 1.0f, 0.01f));
    // Full depth by default, under the key "gain".
    depth = addModTarget (std::make_unique<DataModelGenericModTarget> ("gain", 1.0f, 0.0f, 1.0f, 0.001f), "Depth");
    curve = addParameter (makePlayedUserCurve (0.0f, { { 0.5f, 1.0f, 0.0f } }, 0.0f)); // one hump per cycle
}

juce::String DataModelLfoModSource::shapeToText (int shapeIndex)
{
    // No clamp here, unlike operationModeToText; the index reaches choiceText as given, and the
    // parameter's range is 0..6.
    static constexpr std::array<const char*, 7> names { "Sine", "Triangle", "Saw", "Square", "Random S&H", "Random S&H ramped", "Custom" };
    return choiceText (names, shapeIndex);
}

std::unique_ptr<SynthUnitBase> DataModelLfoModSource::createSynthUnit()
{
    return std::make_unique<SynthLfoModSource> (*this);
}
} // namespace tarvex
