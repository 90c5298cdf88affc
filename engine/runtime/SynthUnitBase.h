#pragma once

#include "ParameterSmoother.h"
#include "SynthCommandReceiver.h"
#include "units/dsp/HistoryRingBuffer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tarvex
{
class EngineContext;
class SynthModTargetBase;
struct ClampedProcessCommands;
struct VoiceContext;

// The base of every runtime unit: devices, modulation sources and the fixed buses. Units never call
// each other. Command-list routes move samples from output ports into input accumulators and
// modulation values into modulation targets through raw pointers to the members below, and each
// unit processes one sample at a time from its own inputs.
//
// A unit belongs to the builder thread until the build that contains it is taken over, then to the
// audio thread. Everything the audio thread touches is sized by the builder beforehand.
class SynthUnitBase : public SynthCommandReceiver
{
public:
    static constexpr int numPorts = 8;
    static constexpr int numModulationOutputs = 4;
    static constexpr int reservedModTargets = 16;

    // Builder thread: fills the command table (clearIo, then forwarders to the virtual operations
    // initialise .. updateTempo) and starts cleared. A derived constructor may replace entries.
    SynthUnitBase();
    ~SynthUnitBase() override;

    void* getInstanceData() override;

    // Builder thread: size delay lines, FFTs and filters for the engine rate.
    virtual void prepare (double engineRate);

    // Brings the unit to its start state; the base resets it.
    virtual void initialise();
    virtual void resetState();
    virtual void update();
    virtual void process();
    virtual void publish();
    virtual void noteOn();
    virtual void noteOff();
    virtual void updateKey();
    virtual void updateTempo();

    // Whether the unit still produces output (an idle envelope answers false).
    virtual bool isActive();

    // Outputs, inputs, peaks and modulation outputs to 0, the active history rings cleared, and
    // every smoother restarted so that its next step lands on its target.
    void clearIo() noexcept;

    // Builder side: binds the unit, its modulation targets and its smoothers to the engine context
    // and to the voice it serves (null voice for an instance shared by all voices).
    void bind (EngineContext& engineContext, VoiceContext* voice, int newVoiceIndex);

    // Builder side: marks one of this unit's history rings as read by a delayed route of this
    // build, so that clearIo clears it. Adding a ring twice keeps one entry.
    void addActiveRing (HistoryRingBuffer& ring);
    void clearActiveRings() noexcept { activeRings.clear(); }
    const std::vector<HistoryRingBuffer*>& getActiveRings() const noexcept { return activeRings; }

    // Units register their smoothers in their constructors.
    void addSmoother (ParameterSmoother& smoother) { smoothers.add (&smoother); }

    //==============================================================================
    std::array<float, numPorts> outputLeft {}, outputRight {};
    std::array<float, numPorts> inputLeft {}, inputRight {};
    std::array<float, numPorts> outputPeaks {};
    std::array<float, numPorts> inputPeaks {};
    std::array<float, numModulationOutputs> modulationOutputs {};

    // Read by delayed routes; ring 0 is stereo, the others start mono. The builder sizes them.
    std::array<HistoryRingBuffer, numPorts> audioHistory;
    std::array<HistoryRingBuffer, numModulationOutputs> modulationHistory;

    EngineContext* context = nullptr;
    VoiceContext* voiceContext = nullptr;
    std::int32_t voiceIndex = 0;
    std::int32_t unitIndex = 0;

    // The runtime modulation targets by the document target's index; holes are null.
    std::vector<SynthModTargetBase*> modTargets;

    ParameterSmootherList smoothers;

    // The process entry of the command table with the output clamp fused in; the builder uses it
    // while the table's process entry is still this one's. The base's forwards to process().
    const ClampedProcessCommands* clampedProcessCommands = nullptr;

    bool prepared = false;

private:
    std::vector<HistoryRingBuffer*> activeRings;
};
} // namespace tarvex
