/*
 * Sets up the formula source's parameters and names its two interpolation modes. It records the
 * outcome of each evaluation as an error flag plus a bounded copy of its message. The audio thread
 * writes these through setStatus, and readers take them through hasError and getErrorText.
 */
#include "DataModelScriptModSource.h"

#include "datamodel/ChoiceText.h"
#include "units/sources/SynthScriptModSource.h"

#include <algorithm>
#include <cstring>

namespace tarvex
{
namespace
{
juce::String interpolationToText (int mode)
{
    static constexpr std::array<const char*, 2> names { "Step", "Linear" };
    // Without a clamp, a mode other than 0 or 1 gets empty text.
    return choiceText (names, mode);
}
} // namespace

DataModelScriptModSource::DataModelScriptModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

void DataModelScriptModSource::createParameters()
{
    inputA = addModTarget (std::make_unique<DataModelGenericModTarget> ("inputa", 0.5f, 0.0f, 1.0f, 0.001f), "Input 1");
    inputB = addModTarget (std::make_unique<DataModelGenericModTarget> ("inputb", 0.5f, 0.0f, 1.0f, 0.001f), "Input 2");
    rate = addParameter (std::make_unique<DataModelTimeSource> ("evalrate", DataModelTimeSource::rateMode, 50.0f, 0.0f, 1000.0f, 0.001f));
    bipolar = addParameter (std::make_unique<DataModelBool> ("bipol", true));
    transportSync = addParameter (std::make_unique<DataModelBool> ("transsync", false));

    auto text = std::make_unique<DataModelFormulaCode> ("scode", juce::String());
    // The expression is set after construction, the same way the OSC sender fills its texts,
    // rather than passed as the initial value.
    text->setValue (defaultExpression);
    code = addParameter (std::move (text));

    // The default is linear, and the range is exactly the two enum values.
    interpolation = addParameter (std::make_unique<DataModelInt> ("interm", linear, step, linear, 1, interpolationToText));
}

void DataModelScriptModSource::setStatus (const char* text) noexcept
{
    // Empty text means success and clears the flag; any other text is an error message.
    error = text[0] != 0;

    // Only the first 127 characters are compared, the most the buffer keeps, so a long message
    // that is already stored truncated counts as unchanged and is not copied again.
    if (std::strncmp (errorText.data(), text, errorText.size() - 1) == 0)
        return;

    // A 200-character message copies 127 characters and puts the terminator at index 127, the last
    // slot of the 128-byte buffer.
    const auto length = std::min (std::strlen (text), errorText.size() - 1);
    std::memcpy (errorText.data(), text, length);
    errorText[length] = 0;
}

std::unique_ptr<SynthUnitBase> DataModelScriptModSource::createSynthUnit()
{
    return std::make_unique<SynthScriptModSource> (*this);
}
} // namespace tarvex
