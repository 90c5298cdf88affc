#pragma once

#include "runtime/SynthModSourceBase.h"

namespace tarvex
{
class DataModelArModSource;

// "AR": the per-voice gate envelope. A note-on rises linearly to 1 over "atkts" and stays there
// while the note is down (continuing from wherever it was); a note-off holds the value for
// "holdts" and then falls at the rate of a full-scale fall over "relts". In polyphonic voicing the
// document's first AR decides when a voice ends.
class SynthArModSource final : public SynthModSourceBase
{
public:
    explicit SynthArModSource (DataModelArModSource& source);

    void resetState() override;
    void update() override;
    void process() override;
    void noteOn() override;
    void noteOff() override;
    void updateTempo() override;
    bool isActive() override { return attacking || releasing; }

private:
    DataModelArModSource& source;

    double value = 0.0;
    double attackStep = 0.0;
    double releaseStep = 0.0; // negative
    double holdStep = 0.0;
    double holdPhase = 0.0;
    double bpm = 120.0;
    bool attacking = false;
    bool releasing = false;
};
} // namespace tarvex
