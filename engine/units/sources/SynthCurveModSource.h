#pragma once

#include "runtime/SynthModSourceBase.h"
#include "units/dsp/UserCurve.h"
#include "units/modtargets/SynthLinearModTarget.h"

namespace tarvex
{
class DataModelCurveModSource;

// "Curve": plays the drawn curve once from x = 0 to x = 1 over "durts", restarted by a note-on, or
// with "rltrg" by the note-off that follows a note-on, then holds the curve's end value. The
// output is the curve value times the modulated depth.
class SynthCurveModSource final : public SynthModSourceBase
{
public:
    explicit SynthCurveModSource (DataModelCurveModSource& source);

    void resetState() override;
    void update() override;
    void process() override;
    void publish() override;
    void noteOn() override;
    void noteOff() override;
    void updateTempo() override;

    double getPosition() const noexcept { return position; }

    SynthGenericModTarget depth;

private:
    DataModelCurveModSource& source;
    UserCurveView curve;
    bool gate = false;        // a note-on came and its note-off has not started the curve yet
    double position = 1.0;    // x on the curve; at or past 1 the curve rests at its end
    double increment = 0.0;   // x per sample
    double bpm = 120.0;
};
} // namespace tarvex
