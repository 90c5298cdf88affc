#include "StateChunk.h"

#include "ParameterIds.h"
#include "StateChunkText.h"
#include "datamodel/NumberText.h"

#include <cmath>

namespace quorvane::StateChunk
{
namespace
{
    const juce::Identifier versionProperty { "version" };
    const juce::Identifier latencyProperty { "lts" };
    const juce::Identifier paramType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };
    const juce::String internalTag { "Internal" };

    std::optional<double> numberIn (const juce::var& value)
    {
        if (value.isString())
        {
            const auto text = value.toString();
            return tarvex::parseNumber (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        }
        if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
            return static_cast<double> (value);
        return std::nullopt;
    }

    // Every child that the parameter set will read gets the value its parameter will hold (a
    // readable finite number brought into the parameter's range, else the default) as a number,
    // so that neither the framework's own number parsing nor the next saved state sees the text
    // as it came. Parameter elements naming no parameter are dropped.
    void sanitiseValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
    {
        for (int i = tree.getNumChildren(); --i >= 0;)
        {
            auto child = tree.getChild (i);
            if (! child.hasProperty (idProperty))
                continue;

            auto* parameter = parameters.getParameter (child[idProperty].toString());
            if (parameter == nullptr)
            {
                if (child.hasType (paramType))
                    tree.removeChild (i, nullptr);
                continue;
            }

            const auto number = numberIn (child[valueProperty]);
            const auto normalised = number.has_value() && std::isfinite (*number)
                                        ? parameter->convertTo0to1 (static_cast<float> (juce::jlimit (-1.0e30, 1.0e30, *number)))
                                        : parameter->getDefaultValue();
            child.setProperty (valueProperty, static_cast<double> (parameter->convertFrom0to1 (normalised)), nullptr);
        }
    }

    // The set's state with every parameter's element holding the value the parameter holds; the
    // framework leaves elements alone that a restore did not mention or gave no readable value.
    std::unique_ptr<juce::XmlElement> heldValuesXml (juce::AudioProcessorValueTreeState& parameters)
    {
        auto tree = parameters.copyState();
        for (auto* each : parameters.processor.getParameters())
        {
            const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (each);
            if (parameter == nullptr)
                continue;

            auto child = tree.getChildWithProperty (idProperty, parameter->getParameterID());
            if (! child.isValid())
            {
                child = juce::ValueTree (paramType);
                child.setProperty (idProperty, parameter->getParameterID(), nullptr);
                tree.appendChild (child, nullptr);
            }
            child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        }
        return tree.createXml();
    }

    // Chunks of the older format kept the working mode in the host "poperation"; it moves into
    // the private set, overriding whatever that held.
    void migrateMode (const juce::ValueTree& hostTree, juce::ValueTree& internalTree)
    {
        const auto hostMode = hostTree.getChildWithProperty (idProperty, ParameterIds::mode);
        const auto mode = hostMode.isValid() ? static_cast<double> (hostMode[valueProperty]) : 0.0;

        auto internalMode = internalTree.getChildWithProperty (idProperty, ParameterIds::mode);
        if (! internalMode.isValid())
        {
            internalMode = juce::ValueTree (paramType);
            internalMode.setProperty (idProperty, ParameterIds::mode, nullptr);
            internalTree.appendChild (internalMode, nullptr);
        }
        internalMode.setProperty (valueProperty, mode, nullptr);
    }
} // namespace

void write (juce::AudioProcessorValueTreeState& hostParameters,
            juce::AudioProcessorValueTreeState& internalParameters,
            int latencySamples,
            juce::MemoryBlock& destination)
{
    hostParameters.state.setProperty (versionProperty, formatVersion, nullptr);
    hostParameters.state.setProperty (latencyProperty, latencySamples, nullptr);

    const auto hostXml = heldValuesXml (hostParameters);
    auto internalXml = heldValuesXml (internalParameters);
    if (hostXml == nullptr || internalXml == nullptr)
        return;

    if (auto* existing = hostXml->getChildByName (internalTag))
        hostXml->replaceChildElement (existing, internalXml.release());
    else
        hostXml->addChildElement (internalXml.release());

    juce::AudioProcessor::copyXmlToBinary (*hostXml, destination);
}

std::optional<int> read (const void* data,
                         int sizeInBytes,
                         juce::AudioProcessorValueTreeState& hostParameters,
                         juce::AudioProcessorValueTreeState& internalParameters,
                         int currentLatency,
                         const std::function<void()>& beforeRestoring)
{
    // Checked before the framework's parser sees it: that parser trusts its input.
    const auto text = checkedText (data, sizeInBytes);
    if (! text.has_value())
        return std::nullopt;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text->data(), (int) text->size()));
    if (xml == nullptr)
        return std::nullopt;

    const auto version = numberIn (xml->getStringAttribute (versionProperty)).value_or (0.0);

    juce::ValueTree internalTree (internalTag);
    if (auto* internalXml = xml->getChildByName (internalTag))
    {
        internalTree = juce::ValueTree::fromXml (*internalXml);
        xml->removeChildElement (internalXml, true);
    }

    auto hostTree = juce::ValueTree::fromXml (*xml);

    sanitiseValues (hostTree, hostParameters);
    if (! (version >= formatVersion))
        migrateMode (hostTree, internalTree);
    sanitiseValues (internalTree, internalParameters);

    if (beforeRestoring)
        beforeRestoring();

    // The private set first: its mode load then runs before the host values arrive.
    internalParameters.replaceState (internalTree);
    hostParameters.replaceState (hostTree);

    if (! hostTree.hasProperty (latencyProperty))
        return currentLatency;
    const auto latency = numberIn (hostTree[latencyProperty]);
    if (! latency.has_value())
        return currentLatency;
    if (std::isnan (*latency))
        return 0; // as "nan" read as an integer
    return static_cast<int> (juce::jlimit (0.0, (double) maximumLatency, *latency));
}
} // namespace quorvane::StateChunk
