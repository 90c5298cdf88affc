#pragma once

#include "ModeSelection.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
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
// graph being built. Loading a document takes tens of milliseconds, so what is measured is kept
// for the whole process (it is the same for every instance), and a host's restore or prepare
// measures only settings and a rate no instance has measured before.
//
// It measures on a document of this object's own, made as it first measures and kept for its life:
// the processor lets it go with its own document, where the framework allows a document's release
// timer to go (a document let go on a host's thread could be in its timer's call on the message
// thread meanwhile).
class SettingsLatency
{
public:
    SettingsLatency();
    ~SettingsLatency();

    // Any thread but the audio thread; measurements wait for each other. Nothing at a rate no
    // graph is built at, nor when the document could not be measured.
    std::optional<int> measure (const LatencySettings& settings, double sampleRate);

    // For tests: called on the measuring thread after each measurement, before what it measured
    // is used; set while nothing measures.
    void onMeasuredForTests (std::function<void()> callback) { measuredForTests = std::move (callback); }

    SettingsLatency (const SettingsLatency&) = delete;
    SettingsLatency& operator= (const SettingsLatency&) = delete;

private:
    std::optional<int> measureOrFind (const LatencySettings& settings, double sampleRate);
    std::optional<int> measureOnDocument (const LatencySettings& settings, double sampleRate);

    std::mutex lock; // the document
    juce::ValueTree tree { "Tarvex" };
    std::unique_ptr<tarvex::TarvexDataModel> document;
    std::optional<ModePair> loadedMode;
    std::function<void()> measuredForTests;
};
} // namespace quorvane
