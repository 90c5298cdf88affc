#pragma once

#include "ModeSelection.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <mutex>
#include <optional>

namespace tarvex
{
class TarvexDataModel;
}

namespace quorvane
{
// The settings the plug-in's latency depends on, besides the rate.
struct LatencySettings
{
    ModePair mode;
    bool linearPhase = false;
    int oversampling = 0; // the exponent: 2^oversampling

    bool operator== (const LatencySettings&) const = default;
};

// The latency, in whole host-rate samples, with which the plug-in plays settings at a host rate:
// the mode's document, set up as the processor sets up its own, measured by the engine without a
// graph being built. It is measured on a document of this object's own, which it keeps for its
// life: the processor makes it and lets it go with its own document, where the framework allows a
// document's release timer to go (a document let go on a host's thread could be in its timer's
// call on the message thread meanwhile).
class SettingsLatency
{
public:
    SettingsLatency();
    ~SettingsLatency();

    // Any thread but the audio thread; measurements wait for each other. Nothing at a rate no
    // graph is built at.
    std::optional<int> measure (const LatencySettings& settings, double sampleRate);

    SettingsLatency (const SettingsLatency&) = delete;
    SettingsLatency& operator= (const SettingsLatency&) = delete;

private:
    struct Measured
    {
        LatencySettings settings;
        double sampleRate;
        std::optional<int> latency;
    };

    std::mutex lock;
    juce::ValueTree tree { "Tarvex" };
    const std::unique_ptr<tarvex::TarvexDataModel> document;
    std::optional<Measured> last; // a restore measured again as a prepare holds it costs nothing
};
} // namespace quorvane
