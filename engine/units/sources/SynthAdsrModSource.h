#pragma once

#include "runtime/SynthModSourceBase.h"
#include "units/dsp/CurveShape.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <cstdint>

namespace tarvex
{
class DataModelAdsrModSource;

// "ADSR": the per-voice envelope with attack, decay, sustain and release. Each moving stage runs a
// phase from 0 to 1 through its curve shape: the attack rises from the level it started at to 1,
// decay and release run their shapes inverted, from 1 down to the sustain level and from the level
// the note-off found down to 0. The output is the level times the modulated depth.
class SynthAdsrModSource final : public SynthModSourceBase
{
public:
    enum Stage : std::int32_t
    {
        attackStage = 0,
        decayStage = 1,
        sustainStage = 2,
        releaseStage = 3,
        idleStage = 4
    };

    explicit SynthAdsrModSource (DataModelAdsrModSource& source);

    void resetState() override;
    void update() override;
    void process() override;
    void publish() override;
    void noteOn() override;
    void noteOff() override;
    void updateTempo() override;
    bool isActive() override { return stage != idleStage; }

    int getStage() const noexcept { return stage; }
    float getLevel() const noexcept { return level; }

    SynthGenericModTarget depth;

private:
    DataModelAdsrModSource& source;

    float phase = 0.0f;
    float attackStep = 0.0f;
    float decayStep = 0.0f;
    float releaseStep = 0.0f;
    float sustain = 0.0f;
    float startLevel = 0.0f; // where the running attack or release started
    float level = 0.0f;
    double bpm = 120.0;
    CurveShape attackShape, decayShape, releaseShape;
    std::int32_t stage = idleStage;
};
} // namespace tarvex
