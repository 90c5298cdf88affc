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

    // A new text is compiled by the next build, off the audio thread: so it asks for one.
    auto text = std::make_unique<DataModelString> ("scode", juce::String());
    text->setValue (defaultExpression);
    text->addInvalidationChannel (InvalidationChannel::graph);
    code = addParameter (std::move (text));
    program = new FormulaProgram (defaultExpression);

    interpolation = addParameter (std::make_unique<DataModelInt> ("interm", linear, step, linear, 1, interpolationToText));
}

void DataModelScriptModSource::setStatus (const char* text) noexcept
{
    error = text[0] != 0;

    if (std::strncmp (errorText.data(), text, errorText.size() - 1) == 0)
        return;

    const auto length = std::min (std::strlen (text), errorText.size() - 1);
    std::memcpy (errorText.data(), text, length);
    errorText[length] = 0;
}

void DataModelScriptModSource::readValuesForBuild()
{
    const auto text = code->getValueVar().toString();

    if (text == program->text)
        return;

    program = new FormulaProgram (text);

    // The document (and so its retire list) stays put while the build holds its read lock.
    for (int i = 0; i < getNumRuntimeInstances(); ++i)
        if (auto* unit = dynamic_cast<SynthScriptModSource*> (getRuntimeInstance (i)))
            unit->offerProgram (*program, getRetireList());
}

std::unique_ptr<SynthUnitBase> DataModelScriptModSource::createSynthUnit()
{
    // In a document the build compiled the live text under the document's read lock just before
    // (readValuesForBuild); outside one nothing else reads or writes it.
    if (getRoot() == nullptr)
        readValuesForBuild();

    return std::make_unique<SynthScriptModSource> (*this, *program);
}
} // namespace tarvex
