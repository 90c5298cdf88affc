#pragma once

#include "processor/ParameterIds.h"
#include "processor/QuorvaneAudioProcessor.h"

#include "catalogue/sources/DataModelCoreMacroModSource.h"
#include "datamodel/TarvexDataModel.h"
#include "runtime/TarvexCore.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace quorvane::test
{
// Sets a parameter to a raw (unnormalised) value as the host or the editor would.
inline void setRaw (juce::AudioProcessorValueTreeState& parameters, const char* id, float raw)
{
    auto* parameter = parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}

inline float getRaw (juce::AudioProcessorValueTreeState& parameters, const char* id)
{
    return parameters.getRawParameterValue (id)->load();
}

inline tarvex::TarvexDataModel& documentOf (QuorvaneAudioProcessor& processor)
{
    return *processor.getEngineInstance()->dataModel;
}

// The control value a block last wrote into a processor control source; NaN for no such source.
inline float controlValue (QuorvaneAudioProcessor& processor, int modSourceIndex)
{
    auto& sources = documentOf (processor).getModSources();
    if (! juce::isPositiveAndBelow (modSourceIndex, sources.getNumElements()))
        return std::numeric_limits<float>::quiet_NaN();
    auto* source = dynamic_cast<tarvex::DataModelCoreMacroModSource*> (sources.getElement (modSourceIndex));
    return source != nullptr ? source->controlValue.get() : std::numeric_limits<float>::quiet_NaN();
}

// Counts what the processor tells its host.
struct HostNotifications : juce::AudioProcessorListener
{
    explicit HostNotifications (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostNotifications() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        stateChanges += details.nonParameterStateChanged;
        latencyChanges += details.latencyChanged;
    }

    juce::AudioProcessor& processor;
    int stateChanges = 0;
    int latencyChanges = 0;
};

// A prepared processor rendering offline, so that each block takes over any finished build.
inline void prepareOffline (QuorvaneAudioProcessor& processor, double sampleRate = 48000.0, int blockSize = 512)
{
    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, blockSize);
}
// Processes blocks, pumping the message thread between them (where latency reports and retired
// graphs are handled), until a graph plays. False when none does within maxBlocks.
inline bool processUntilPlaying (QuorvaneAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int maxBlocks = 200)
{
    juce::MidiBuffer midi;
    for (int block = 0; block < maxBlocks; ++block)
    {
        processor.processBlock (buffer, midi);
        if (! documentOf (processor).engineSilenced.get() && ! processor.getEngineInstance()->runtime->isLatencyReportPending())
            return true;
        pumpMessages (5);
    }
    return false;
}

// A saved state from its XML.
inline juce::MemoryBlock chunkOf (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

inline void restore (QuorvaneAudioProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
}

// A saved state that names only the private settings: the mode (0..8), oversampling (0..2) and
// linear phase; everything else restores as its default.
inline juce::MemoryBlock settingsChunk (int mode, int oversampling, bool linearPhase)
{
    juce::XmlElement root ("Quorvane");
    root.setAttribute ("version", 2);
    auto* internal = root.createNewChildElement ("Internal");
    const std::pair<const char*, double> values[] = {
        { ParameterIds::mode, mode }, { ParameterIds::oversampling, oversampling }, { ParameterIds::linearPhase, linearPhase ? 1.0 : 0.0 }
    };
    for (const auto& [id, value] : values)
    {
        auto* param = internal->createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (root, chunk);
    return chunk;
}
} // namespace quorvane::test
