#pragma once

#include "EngineRenderOptions.h"
#include "ProbeRecording.h"
#include "RenderStream.h"

#include "runtime/TarvexCore.h"

#include <memory>
#include <vector>

namespace quorvane::enginerender
{
struct EngineRenderResult
{
    int latencySamples = 0;       // as the engine reported it to the host
    int alignedBy = 0;            // the latency the output was shifted back by (aligned renders)
    juce::int64 inputSamples = 0; // read from the input, and as many written
    tools::SignalFigures figures;
    double realTimeFactor = 0.0;  // seconds of audio per second of processing
    double worstBlockShare = 0.0; // the slowest block's processing time over its duration
    bool written = true;          // false when the writer failed (the render stopped there)
    bool stopped = false;         // by tools::requestStop() before the input's end
    juce::StringArray warnings;   // for the summary (see tools::RenderStream::getWarnings)
};

// Plays the input through the loaded document as the plug-in's processor does: prepare for the
// main and side-chain channels, then per block the transport, the control values and the MIDI
// notes, and the facade's process. Offline (the default) each block waits for the engine's
// builds; real-time runs at the pace of the audio. sideChain may be null (no side-chain input); it
// is cut or padded with silence to the input's length. Each block's output goes to write as it
// comes (see tools::RenderStream); progress: a terminal to show progress on, or null.
EngineRenderResult renderThroughEngine (tarvexlib::TarvexCore::InstanceHolder& engine, tools::AudioInput& input,
                                        tools::AudioInput* sideChain, const EngineRenderOptions& options,
                                        std::vector<ProbeRecording>& probes, const tools::RenderStream::Writer& write,
                                        std::ostream* progress = nullptr);

// How many engine-rate samples a probe must hold for one block at any oversampling.
int probeCapacity (const EngineRenderOptions& options);

// Prepares offline with the options' rate and block size, so that the graph is built and its
// latency reported, and plays nothing (no file is read); returns the latency.
int buildOnce (tarvexlib::TarvexCore::InstanceHolder& engine, const EngineRenderOptions& options, int sideChainChannels);
} // namespace quorvane::enginerender
