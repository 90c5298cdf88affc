#pragma once

#include "datamodel/DataModelModTargetBase.h"
#include "datamodel/DataModelUnitBase.h"

#include <memory>

namespace tarvex
{
// The document side of the engine's fixed buses: units made in memory that are never part of the
// document tree. The builder treats them like the document's units; the grid compiler connects
// them to device ports by connection code, so every port answers "none" here. They have no
// latency of their own, two channels per port, and no events, publishing, clamping or peaks.
class RuntimeAudioBusUnitBase : public DataModelUnitBase
{
public:
    RuntimeAudioBusUnitBase (const juce::String& busName, bool sharedAcrossVoices);

    double getLatencyMs() const override { return 0.0; }

    const juce::String& getTypeName() const override { return busName; }
    const juce::String& getTypeCategory() const override { return emptyText; }
    const juce::String& getTypeDescription() const override { return emptyText; }

    bool isSharedAcrossVoices() const override { return sharedAcrossVoices; }
    bool hasResettableState() const override { return false; }
    bool hasUpdateCommand() const override { return false; }

private:
    const bool sharedAcrossVoices;
    const juce::String busName;
    const juce::String emptyText;
};

// A mix bus of the tap devices, one per voice.
class RuntimeAudioBusUnit : public RuntimeAudioBusUnitBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<RuntimeAudioBusUnit>;
    using RuntimeAudioBusUnitBase::RuntimeAudioBusUnitBase;

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;
};

// The main or side-chain input. Its latency is that of the oversampling filters, which the builder
// stores here for the latency compensation to read.
class RuntimeAudioInputBusUnit : public RuntimeAudioBusUnitBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<RuntimeAudioInputBusUnit>;
    using RuntimeAudioBusUnitBase::RuntimeAudioBusUnitBase;

    double getLatencySamples (double sampleRate) const override;
    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // Builder thread only: engine-rate samples.
    double latencySamples = 0.0;
};

// The engine output (or the audition output): its gains follow the host values per block.
class RuntimeAudioOutputBusUnit : public RuntimeAudioBusUnitBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<RuntimeAudioOutputBusUnit>;
    using RuntimeAudioBusUnitBase::RuntimeAudioBusUnitBase;

    bool hasUpdateCommand() const override { return true; }
    std::unique_ptr<SynthUnitBase> createSynthUnit() override;
};

// A voice's main output, whose gain is set by modulation alone (the voice envelope).
class RuntimeAudioGainBusUnit : public RuntimeAudioBusUnitBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<RuntimeAudioGainBusUnit>;

    // The gain target: no value child, so the runtime gain is exactly the modulation sum; the
    // editor never shows it.
    class RuntimeDirectGainModTarget : public DataModelModTargetBase
    {
    public:
        static constexpr int typeId = 10000;

        RuntimeDirectGainModTarget() : DataModelModTargetBase ("gain", typeId, "DirectGain") {}

        bool publishesToUi() const override { return false; }
    };

    RuntimeAudioGainBusUnit (const juce::String& busName, bool sharedAcrossVoices);
    ~RuntimeAudioGainBusUnit() override;

    bool hasResettableState() const override { return true; }
    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    RuntimeDirectGainModTarget& getGainTarget() const noexcept { return *gainTarget; }

private:
    std::unique_ptr<RuntimeDirectGainModTarget> gainTarget;
};
} // namespace tarvex
