#pragma once

#include "PitchAnalysisInput.h"
#include "runtime/SynthModSourceBase.h"

#include <cstdint>

namespace tarvex
{
class DataModelIntonationToolModSource;
struct IntonationCurve;

// "Intonation": when its document asks for a recording, waits for the first clear pitch
// (clarity >= 0.5) on input port 0 and then records "refdur" seconds of it into the curve "opmode"
// chooses, one point per analysis hop: the pitch as (log2 f - log2 50) / 4, 0..1 over 50..800 Hz,
// and the clarity. Its modulation output stays 0.
class SynthIntonationToolModSource final : public SynthModSourceBase
{
public:
    static constexpr float threshold = 0.5f, minimumHz = 50.0f, maximumHz = 800.0f;
    static constexpr float log2Minimum = 5.643856f, octaves = 4.0f;

    explicit SynthIntonationToolModSource (DataModelIntonationToolModSource& source);

    // Builder side: sizes the analysis for a rate and stops a running recording.
    void setSampleRate (double rate);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    const PitchAnalysisInput& getAnalysis() const noexcept { return analysis; }

private:
    void stopRecording() noexcept;
    void record() noexcept;

    DataModelIntonationToolModSource& source;
    PitchAnalysisInput analysis;

    IntonationCurve* curve = nullptr; // the curve of the running recording, null when none runs
    std::int32_t decimationCounter = 0, recordedSamples = 0, recordingLength = 0;
};
} // namespace tarvex
