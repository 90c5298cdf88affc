#pragma once

#include "SynthModTargetBase.h"
#include "SynthUnitBase.h"

namespace tarvex
{
// The runtime side of the engine's fixed buses. The builder treats them as ordinary units; the
// engine processor feeds the input buses and mixes the output bus.

// A mix bus of the tap devices: input port 1 passes to output port 1 and is consumed.
class SynthAudioBus final : public SynthUnitBase
{
public:
    SynthAudioBus();

    void process() override;
};

// The main or side-chain input: the engine processor overwrites input port 1 every sample, so it is
// passed on without being cleared.
class SynthAudioInputBus final : public SynthUnitBase
{
public:
    SynthAudioInputBus();

    void process() override;
};

// A voice's main output: input port 1 times the gain its modulation sets, 0 when nothing is routed
// to it. The engine processor reads lastGain to end silent voices and for the auto fade.
class SynthAudioGainBus final : public SynthUnitBase
{
public:
    // The gain is exactly the modulation summed into it this sample: no base value, range or clamp.
    class DirectGainModTarget final : public SynthModTargetBase
    {
    public:
        explicit DirectGainModTarget (SynthUnitBase& owner) : SynthModTargetBase (&owner, 0)
        {
            installDirectTargetProcessCommand (*this);
        }

        void process() override
        {
            value = modulationSum;
            modulationSum = 0.0f;
        }

        float value = 0.0f;
    };

    SynthAudioGainBus();

    void process() override;
    void resetState() override;

    float lastGain = 0.0f;
    DirectGainModTarget gainTarget { *this };
};

// The engine output, or the audition output. Input port 1 is the wet signal and input port 2 the
// dry one; the bus passes the dry signal to output port 2, and the engine processor mixes both with
// the three smoothed host gains.
//
// The wet input is left for the output mix to consume: in mono voicing the devices feeding it run
// before this bus within the same sample, so clearing it here would silence the engine.
class SynthAudioOutputBus final : public SynthUnitBase
{
public:
    struct StereoSample
    {
        float left = 0.0f;
        float right = 0.0f;

        // The single-channel output.
        float mono() const noexcept { return (left + right) * 0.5f; }
    };

    SynthAudioOutputBus();

    void update() override; // the gains follow the context's wet, dry and output amounts
    void process() override;

    // Once per sample, after every per-sample list: steps the three gains and returns
    // out x (wet x wet input + dry x dry output), with the auto fade by the loudest voice gain
    // between the unscaled dry signal and that mix. Consumes the wet input.
    StereoSample mixOutput (float loudestVoiceGain) noexcept;

    ParameterSmoother wetGain { 1, &wetTarget, 1.0f };
    float wetTarget = 1.0f;
    ParameterSmoother dryGain { 1, &dryTarget, 0.0f };
    float dryTarget = 0.0f;
    ParameterSmoother outputGain { 1, &outputTarget, 1.0f };
    float outputTarget = 1.0f;
};
} // namespace tarvex
