#pragma once

#include "runtime/SynthDeviceBase.h"
#include "units/dsp/SpectrumAnalyzer.h"

#include <array>
#include <memory>

namespace tarvex
{
class DataModelAnalyzerDevice;

// "Analyzer": passes its input through unchanged. While a display reads them, the displayed voice
// writes each input frame into the waveform history and, every hop, a peak-hold spectrum whose
// peaks decay by exp(-10000 / rate) per new spectrum. Without readers it analyses nothing.
class SynthAnalyzerDevice final : public SynthDeviceBase
{
public:
    static constexpr int fftSize = 4096;
    static constexpr int hopSize = 2048;

    explicit SynthAnalyzerDevice (DataModelAnalyzerDevice& device);

    void prepare (double engineRate) override;
    void process() override;

    const SpectrumAnalyzer* getAnalyser() const noexcept { return analyser.get(); }
    float getDisplayDecay() const noexcept { return displayDecay; }

private:
    void analyse (float left, float right) noexcept;

    DataModelAnalyzerDevice& document;
    std::unique_ptr<SpectrumAnalyzer> analyser;
    float displayDecay = 0.0f;
    std::array<float, hopSize> magnitudes {};
};
} // namespace tarvex
