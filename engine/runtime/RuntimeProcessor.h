#pragma once

#include "EngineContext.h"
#include "EngineVoiceAllocator.h"
#include "OutputFader.h"
#include "SynthControlRuntime.h"
#include "units/dsp/OutputLimiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace tarvex
{
class ModSourceProbe;
class RuntimeState;
class SynthAudioOutputBus;
class SynthUnitBase;
class TarvexDataModel;

// The engine on the audio thread: takes one host block to the engine rate, runs the live state's
// command lists over it sample by sample for the shared units and every active voice, mixes the
// engine output, converts back, and applies the fades around graph changes, the output limiter and
// the output meters. It owns the engine context, the voices, the note input and the limiter; the
// runtime calls it under its lock.
//
// The live state is replaced in place at every take-over (copied into), so the pointers the
// processor and the units hold into it stay valid. Nothing here allocates after construction.
class RuntimeProcessor
{
public:
    // Binds the live state to this processor's context and its voice records to the voices.
    RuntimeProcessor (TarvexDataModel& document, RuntimeState& liveState);

    RuntimeProcessor (const RuntimeProcessor&) = delete;
    RuntimeProcessor& operator= (const RuntimeProcessor&) = delete;

    // One host block, in place: the main channels first, then the side-chain channels. A buffer
    // with fewer channels than that is cleared and nothing advances. Returns false (with the
    // buffer cleared and nothing advanced) when the live graph cannot run this block at its engine
    // rate: a block longer than the oversampler was built for.
    bool processBlock (juce::AudioBuffer<float>& buffer, bool nonRealtime, juce::MidiBuffer& midi, double bpm, bool isPlaying,
                       double ppqPosition) noexcept;

    // Everything back to rest: the trigger detector, the shared units and every voice, the
    // limiter's envelope and the oversampler's filters. The next block sets the voicing up again.
    void reset() noexcept;

    // After a take-over: the context, the trigger detector and the limiter follow the live state's
    // engine and host rates.
    void followLiveRates() noexcept;

    // The fades have silenced the output.
    bool isSilent() const noexcept { return fader.isSilent(); }

    // While no block runs (the runtime holds its lock): probes record their source after every
    // sample of the blocks that follow. False when all maxProbes places are taken.
    static constexpr int maxProbes = 8;
    bool attachProbe (ModSourceProbe& probe) noexcept;
    void detachProbes() noexcept;

    EngineContext& getContext() noexcept { return context; }
    EngineVoiceAllocator& getVoices() noexcept { return voices; }
    SynthControlRuntime& getNoteInput() noexcept { return noteInput; }
    const OutputFader& getFader() const noexcept { return fader; }
    const OutputLimiter& getLimiter() const noexcept { return limiter; }

private:
    bool canRun (int numChannels, int numSamples) const noexcept;
    void runSamples (const juce::dsp::AudioBlock<float>& working, int mainChannels, int sideChainChannels) noexcept;
    void publishStatus (juce::AudioBuffer<float>& mainBuffer) noexcept;

    // Voice 0's runtime unit of each probed source, when the live graph plays the source.
    void findProbedUnits() noexcept;
    void recordProbes() noexcept;

    TarvexDataModel& document;
    EngineContext context;
    RuntimeState& liveState;
    EngineVoiceAllocator voices;
    SynthControlRuntime noteInput;
    OutputLimiter limiter;
    OutputFader fader;

    std::array<ModSourceProbe*, maxProbes> probes {};
    std::array<const SynthUnitBase*, maxProbes> probedUnits {};
    int numProbes = 0;
};
} // namespace tarvex
