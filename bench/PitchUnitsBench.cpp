/*
 * Registers steady-mode 48 kHz benchmarks for pitch-processing units. Here the configure steps go
 * through committed, which sets values with setValue and then commits them before the unit is
 * made. Small factories build the variants of the FFT shift, pitch shift and wave align devices
 * from their quality, algorithm and analysis-size choices.
 */
#include "UnitBenchRig.h"

#include "catalogue/pitch/DataModelFFTPitchDevice.h"
#include "catalogue/pitch/DataModelFrequencyShifterDevice.h"
#include "catalogue/pitch/DataModelOctaverDevice.h"
#include "catalogue/pitch/DataModelPhaseAlignDevice.h"
#include "catalogue/pitch/DataModelPitchShiftDevice.h"
#include "catalogue/pitch/DataModelVocalPitchDevice.h"

#include <benchmark/benchmark.h>

#include <tuple>

namespace
{
using namespace tarvex;
using namespace tarvex::bench;

const bool registered = []
{
    // Both factories set the pitch to 7.0 and differ only in the switches passed in.
    const auto fftShift = [] (int quality, bool midSide)
    {
        return committed<DataModelFFTPitchDevice> ([=] (auto& d)
        {
            d.getPitch().generic.setValue (7.0f);
            d.getQuality().setValue (quality);
            d.getMidSide().setValue (midSide);
        });
    };
    const auto pitchShift = [] (int algorithm, int size)
    {
        return committed<DataModelPitchShiftDevice> ([=] (auto& d)
        {
            d.getPitch().generic.setValue (7.0f);
            d.getAlgorithm().setValue (algorithm);
            d.getAnalysisSize().setValue (size);
        });
    };
    const auto waveAlign = [] (int size) { return committed<DataModelPhaseAlignDevice> ([size] (auto& d) { d.getAnalysisSize().setValue (size); }); };

    // Each row holds a name, a type id and a configure step; an empty step, as for Warp/identity,
    // leaves the document at its defaults because the rig calls configure only when it is set.
    const std::tuple<const char*, int, UnitRig::Configure> cases[] {
        { "FreqShift/feedback", 6000, committed<DataModelFrequencyShifterDevice> ([] (auto& d) { d.getShift().generic.setValue (120.0f); d.getFeedback().generic.setValue (0.5f); }) },
        { "FftShift/Low", 6010, fftShift (0, false) },
        { "FftShift/High", 6010, fftShift (1, false) },
        { "FftShift/High/MidSide", 6010, fftShift (1, true) },
        { "PitchShift/Granular/Snappy", 6015, pitchShift (0, 0) },
        { "PitchShift/Granular/Smooth", 6015, pitchShift (0, 1) },
        { "PitchShift/Spectral/Snappy", 6015, pitchShift (1, 0) },
        { "PitchShift/Spectral/Smooth", 6015, pitchShift (1, 1) },
        { "VoiceShift", 6020, committed<DataModelVocalPitchDevice> ([] (auto& d) { d.getPitch().generic.setValue (5.0f); d.getFormants().generic.setValue (0.3f); }) },
        { "Warp/identity", 9510, {} },
        { "SubOctaver/both", 6030, committed<DataModelOctaverDevice> ([] (auto& d) { d.getSecondOctaveGain().gain.setValue (0.5f); }) },
        { "WaveAlign/Snappy", 11000, waveAlign (0) },
        { "WaveAlign/Smooth", 11000, waveAlign (1) },
    };

    // Structured bindings unpack each row, and the name gains a /48k suffix.
    for (const auto& [name, typeId, configure] : cases)
        benchmark::RegisterBenchmark ((juce::String (name) + "/48k").toRawUTF8(), unitPerSample, typeId, 48000.0, Mode::steady, configure);

    return true;
}();
} // namespace
