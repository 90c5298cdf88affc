#include "DeviceTypeRegistry.h"

#include <array>

namespace tarvex
{
namespace
{
struct DeviceTypeRow
{
    int typeId;
    const char* name;
    const char* category;
    int numInputs, numOutputs;
    const char* description;
};

// No device type is shared across voices, so the rows carry no such column.
constexpr std::array deviceTypes {
    DeviceTypeRow { 1000, "Stereo In", "In/Out", 0, 1, "Outputs plugin input" },
    DeviceTypeRow { 1010, "Sidechain In", "In/Out", 0, 1, "Outputs plugin sidechain input" },
    DeviceTypeRow { 1100, "Stereo Out", "In/Out", 1, 0, "Sends input to plugin output" },
    DeviceTypeRow { 1110, "Tap Send", "In/Out", 1, 1, "Sends input to mod sources which support it and Tap Receive devices" },
    DeviceTypeRow { 1120, "Tap Receive", "In/Out", 0, 1, "Outputs the signal sent from a Tap Send device" },
    DeviceTypeRow { 1500, "Gain Lin", "Gain", 1, 1, "Gain adjustment with linear modulation" },
    DeviceTypeRow { 1501, "Gain dB", "Gain", 1, 1, "Gain adjustment with exponential modulation (dB scale)" },
    DeviceTypeRow { 1510, "Panning", "Imaging", 1, 1, "Panning and stereo width adjustment" },
    DeviceTypeRow { 1600, "Distortion", "Distortion", 1, 1, "Different distortion algorithms, from subtle to extreme" },
    DeviceTypeRow { 1700, "Waveshaper", "Distortion", 1, 1, "A free form waveshaper with editable shape" },
    DeviceTypeRow { 1800, "VariDrive", "Distortion", 1, 1, "A saturation algorithm with modulatable parameters" },
    DeviceTypeRow { 1900, "Decimator", "Distortion", 1, 1, "A sample rate reducer and bitcrusher" },
    DeviceTypeRow { 2000, "Sine", "Generator", 0, 1, "A simple sine oscillator" },
    DeviceTypeRow { 2010, "Noise", "Generator", 0, 1, "A simple noise generator" },
    DeviceTypeRow { 2020, "Saw/Square", "Generator", 0, 1, "Band limited sin/saw/square oscillator" },
    DeviceTypeRow { 2030, "Crackle", "Generator", 0, 1, "A random impulse generator with controllable time/gain/pan distributions" },
    DeviceTypeRow { 3000, "Ring Mod", "Modulation", 2, 1, "Multiplies input 1 and 2" },
    DeviceTypeRow { 3100, "2 Band Split", "Filter", 1, 2, "Splits signal into low and high band" },
    DeviceTypeRow { 3150, "3 Band Split", "Filter", 1, 3, "Splits signal into low, mid and high band" },
    DeviceTypeRow { 3200, "4 Band Split", "Filter", 1, 4, "Splits signal into low, low mid, high mid, and high band" },
    DeviceTypeRow { 3250, "6 Band Split", "Filter", 1, 6, "Splits signal into six frequency bands" },
    DeviceTypeRow { 4000, "Multi Filter", "Filter", 1, 1, "A select choice of filter algorithms" },
    DeviceTypeRow { 4010, "Param Eq", "Filter", 1, 1, "A single EQ band" },
    DeviceTypeRow { 4050, "Vowel Filter", "Filter", 1, 1, "Applies vowel characteristics to input" },
    DeviceTypeRow { 4060, "Splash", "Filter", 1, 1, "A filter with a water surface simulation" },
    DeviceTypeRow { 4070, "Tame", "Filter", 1, 1, "Dynamically reduces or emphasizes peaks in the frequency spectrum" },
    DeviceTypeRow { 4075, "Tame SC", "Filter", 2, 1, "Dynamically reduces or emphasizes peaks in the frequency spectrum based on analysis of a separate input" },
    DeviceTypeRow { 4080, "Tone", "Filter", 1, 1, "A classic tone stack with low, mid and high adjustment" },
    DeviceTypeRow { 4100, "Flanger", "Modulation", 1, 1, "A tunable flanger effect. Combine with modulation" },
    DeviceTypeRow { 4200, "Phaser", "Modulation", 1, 1, "A classic phaser effect. Combine with modulation" },
    DeviceTypeRow { 5000, "Tape Dly", "Delay", 1, 1, "A tape delay supporting time modulation with a feedback filter" },
    DeviceTypeRow { 5010, "Shift Dly", "Delay", 1, 1, "A tape delay supporting time modulation with a frequency shifter" },
    DeviceTypeRow { 5100, "Repeater", "Delay", 1, 1, "A repeater / looper effect. Supports duration and frequency based repetition, can be triggered by modulation" },
    DeviceTypeRow { 5200, "Fixed Dly", "Delay", 1, 1, "An efficient fixed time delay" },
    DeviceTypeRow { 5300, "Multitap Dly", "Delay", 1, 1, "A multitap delay" },
    DeviceTypeRow { 5400, "Grain Dly", "Delay", 1, 1, "A granular delay. Modulate time to spread out grains." },
    DeviceTypeRow { 5500, "Chorus", "Modulation", 1, 1, "A classic chorus effect. Combine with modulation" },
    DeviceTypeRow { 6000, "Freq Shift", "Pitch", 1, 1, "A frequency shifter" },
    DeviceTypeRow { 6010, "FFT Shift", "Debug", 1, 1, "A fft based pitch shifter" },
    DeviceTypeRow { 6015, "Pitch Shift", "Pitch", 1, 1, "A generic pitch shifter with different algorithms" },
    DeviceTypeRow { 6020, "Voice Shift", "Pitch", 1, 1, "A voice pitch shifter with independent formant control" },
    DeviceTypeRow { 6030, "Sub Octaver", "Pitch", 1, 1, "A bass subharmonic octave generator" },
    DeviceTypeRow { 7000, "M/S Split", "Imaging", 1, 2, "Splits stereo input into M and S outputs" },
    DeviceTypeRow { 7010, "M/S Merge", "Imaging", 2, 1, "Merges M and S inputs into stereo output" },
    DeviceTypeRow { 7020, "M/S Decode", "Imaging", 1, 1, "Decodes M/S signal to stereo" },
    DeviceTypeRow { 7030, "M/S Encode", "Imaging", 1, 1, "Encodes stereo signal to M/S" },
    DeviceTypeRow { 7100, "St Split", "Imaging", 1, 2, "Splits stereo input into L and R outputs" },
    DeviceTypeRow { 7110, "St Merge", "Imaging", 2, 1, "Merges L and R inputs into stereo output" },
    DeviceTypeRow { 8000, "IR Verb", "Reverb", 1, 1, "A convolution based reverb" },
    DeviceTypeRow { 8010, "Basic Verb", "Reverb", 1, 1, "A simple algorithmic reverb" },
    DeviceTypeRow { 9000, "Comp", "Dynamics", 1, 1, "A simple hard knee compressor" },
    DeviceTypeRow { 9001, "Comp SC", "Dynamics", 2, 1, "A simple hard knee compressor controlled by analysis of a second input" },
    DeviceTypeRow { 9010, "Gate", "Dynamics", 1, 1, "A simple hard knee gate" },
    DeviceTypeRow { 9011, "Gate SC", "Dynamics", 2, 1, "A simple hard knee gate controlled by analysis of a second input" },
    DeviceTypeRow { 9500, "Vocoder", "Modulation", 2, 1, "Applies a modulator to a carrier in the frequency domain" },
    DeviceTypeRow { 9510, "Warp", "Pitch", 1, 1, "Moves frequencies around based on a mapping curve" },
    DeviceTypeRow { 9520, "Timbre", "Modulation", 1, 1, "Formant and brightness adjustment" },
    DeviceTypeRow { 10000, "Analyzer", "Analyzer", 1, 1, "A basic graphical analyzer with different display modes" },
    DeviceTypeRow { 10010, "Sample", "Debug", 0, 1, "Primitive sample player for debugging purposes" },
    DeviceTypeRow { 11000, "Wave Align", "Special", 2, 1, "Attempts to align the waveform of input 1 to input 2" },
};

static_assert (deviceTypes.size() == 60);
} // namespace

DeviceTypeInfo getDeviceTypeInfo (int typeId)
{
    for (const auto& row : deviceTypes)
        if (row.typeId == typeId)
            return { row.typeId, row.name, row.description, row.category, row.numInputs, row.numOutputs, false };

    return { 0, "Unknown", {}, "Unknown", 0, 0, false };
}
} // namespace tarvex
