#include "StateChunk.h"

#include "ParameterIds.h"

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

    // A value the parameter set can take: a finite number, else the parameter's default.
    void sanitiseValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
    {
        for (auto child : tree)
        {
            if (! child.hasType (paramType) || ! child.hasProperty (valueProperty))
                continue;

            auto* parameter = parameters.getParameter (child[idProperty].toString());
            if (parameter == nullptr)
                continue;

            const auto value = static_cast<double> (child[valueProperty]);
            if (! std::isfinite (value))
                child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
        }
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

    const auto hostXml = hostParameters.copyState().createXml();
    auto internalXml = internalParameters.copyState().createXml();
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
                         int currentLatency)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return std::nullopt;

    const auto version = xml->getDoubleAttribute (versionProperty, 0.0);

    juce::ValueTree internalTree (internalTag);
    if (auto* internalXml = xml->getChildByName (internalTag))
    {
        internalTree = juce::ValueTree::fromXml (*internalXml);
        xml->removeChildElement (internalXml, true);
    }

    auto hostTree = juce::ValueTree::fromXml (*xml);

    if (version < formatVersion)
        migrateMode (hostTree, internalTree);

    sanitiseValues (internalTree, internalParameters);
    sanitiseValues (hostTree, hostParameters);

    // The private set first: its mode load then runs before the host values arrive.
    internalParameters.replaceState (internalTree);
    hostParameters.replaceState (hostTree);

    const auto latency = hostTree.hasProperty (latencyProperty) ? static_cast<double> (hostTree[latencyProperty]) : (double) currentLatency;
    if (std::isnan (latency))
        return 0; // as "nan" read as an integer
    return static_cast<int> (juce::jlimit (0.0, (double) maximumLatency, latency));
}
} // namespace quorvane::StateChunk
