#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthModSourceBase.h"

#include <cstdint>

namespace tarvex
{
class DataModelMidiCCModSource;
class DataModelMidiGateModSource;
class DataModelMidiKeyModSource;
class DataModelMidiPitchBendModSource;
class DataModelMidiVelocityModSource;

// The MIDI sources. Controller and pitch bend are shared by all voices and glide per sample at
// smoothing speed 1 towards the engine context's tables, which the note input updates at the
// sample each MIDI event carries. Velocity, key and gate run per voice and change only on their
// voice's note events.

// "MIDI CC": controller "ccidx" (clamped to 0..127), 0..1.
class SynthMidiCCModSource final : public SynthModSourceBase
{
public:
    explicit SynthMidiCCModSource (DataModelMidiCCModSource& source);

    void update() override;
    void process() override;

private:
    const CommittedValue<std::int32_t>& controllerIndex;
    ParameterSmoother smoother;
    std::int32_t controllerNumber = 1;
};

// "MIDI PitchBend": the pitch wheel, about -0.5..+0.5.
class SynthMidiPitchBendModSource final : public SynthModSourceBase
{
public:
    explicit SynthMidiPitchBendModSource (DataModelMidiPitchBendModSource& source);

    void process() override;

private:
    ParameterSmoother smoother;
};

// "MIDI Velocity": the velocity of the voice's last triggered note; 0 after a voice start.
class SynthMidiVelocityModSource final : public SynthModSourceBase
{
public:
    explicit SynthMidiVelocityModSource (DataModelMidiVelocityModSource& source);

    void noteOn() override;
    void resetState() override { modulationOutputs[0] = 0.0f; }
};

// "MIDI Key": key / 127 of every note the voice starts, triggered or not.
class SynthMidiKeyModSource final : public SynthModSourceBase
{
public:
    explicit SynthMidiKeyModSource (DataModelMidiKeyModSource& source);

    void updateKey() override;
};

// "MIDI Gate": 1 from a triggered note-on to its note-off.
class SynthMidiGateModSource final : public SynthModSourceBase
{
public:
    explicit SynthMidiGateModSource (DataModelMidiGateModSource& source);

    void noteOn() override { modulationOutputs[0] = 1.0f; }
    void noteOff() override { modulationOutputs[0] = 0.0f; }
    void resetState() override { modulationOutputs[0] = 0.0f; }
};
} // namespace tarvex
