#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>
#include <vector>

namespace quorvane::peerbench
{
// A plug-in by another maker that Quorvane's cost is measured against: an LV2 plug-in found by its
// URI in the system's LV2 folders, and the parameter texts that put it into the configuration
// compared. LV2 parameters are set after prepareToPlay (JUCE's LV2 host instantiates there).
struct PeerPlugin
{
    juce::String label;
    juce::String uri;
    juce::String debianPackage; // installs it
    std::vector<std::pair<juce::String, juce::String>> settings; // parameter name, text
};

// The multiband compressors the performance figures are quoted against.
const std::vector<PeerPlugin>& knownPeers();

struct LoadedPeer
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    bool installed = false;
    juce::String error; // why instance is null
};

// Sets the peer's settings; returns what went wrong, or an empty string. JUCE's LV2 host reads no
// choice or toggle texts ("On", "Classic"), so a stepped parameter takes the step showing the text.
juce::String applyPeerSettings (juce::AudioPluginInstance& plugin, const PeerPlugin& peer);

// The format scans the system's LV2 folders once, when it is made: share one for every peer.
LoadedPeer loadPeer (juce::LV2PluginFormat& format, const PeerPlugin& peer, double sampleRate, int blockSize);
} // namespace quorvane::peerbench
