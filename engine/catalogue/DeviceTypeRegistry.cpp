/*
 * Keeps every device type as a compile-time table of rows and answers two queries from it.
 * getDeviceTypeInfo scans the rows for one type id and turns the match into a DeviceTypeInfo.
 * getRegisteredDeviceTypes walks all rows in table order and pairs each record with the place its
 * code lives. Both go through infoOf, so a type's record reads the same either way. The rows are
 * written in ascending id order, and the listing keeps that order, so a new row must be put in its
 * sorted place.
 */
#include "DeviceTypeRegistry.h"

#include "RegisteredTypes.h"

#include <array>

namespace tarvex
{
namespace
{
// One table row per device type. All texts are string literals held as plain pointers, so the
// whole table can be a constexpr array and needs no construction at startup.
struct DeviceTypeRow
{
    // The key getDeviceTypeInfo matches on. The scan returns the first row with the id, so a
    // duplicated id would hide the later row from lookups but still show it in the listing.
    int typeId;
    // Display name. Unlike the DeviceTypeInfo field order, the row keeps description last so each
    // row ends with its longest text.
    const char* name;
    // Group the type is listed under, such as "Filter" or "Dynamics"; several types may share one.
    const char* category;
    // Audio port counts copied unchanged into the record. The table's values span 0..2 inputs and
    // 0..6 outputs, for example 6 outputs for "6 Band Split" and 2 inputs for the side-chain
    // variants.
    int numInputs, numOutputs;
    // Folder name used under both engine/catalogue/ and engine/units/ for this type's code.
    const char* family;
    // The document class as text. A class template is written with its argument, e.g.
    // "DataModelMidSideDevice<SynthMsSplitDevice>", and two ids may name the same text, as 7020
    // and 7030 do.
    const char* documentClass;
    // The runtime class as text. Different document classes may share one runtime class, as "Comp"
    // and "Comp SC" both name SynthCompressorDevice.
    const char* runtimeClass;
    // Longer help text; it is placed in the record's description field.
    const char* description;
};

// Builds the record from a row. The string literals become juce::String values, and
// sharedAcrossVoices is always false because the rows carry no such column.
DeviceTypeInfo infoOf (const DeviceTypeRow& row)
{
    // Positional aggregate initialisation in DeviceTypeInfo's field order: id, name, description,
    // category, inputs, outputs, shared. Reordering the struct's fields would silently misplace
    // these values.
    return { row.typeId, row.name, row.description, row.category, row.numInputs, row.numOutputs, false };
}

// Each row also names where the type's code lives (RegisteredTypes.h); a new type adds its row here
// and its case to DeviceFactory.cpp. No device type is shared across voices, so the rows carry no
// such column.
constexpr std::array deviceTypes {
    DeviceTypeRow { 1000, "Stereo In", "In/Out", 0, 1, "routing", "DataModelStereoInDevice", "SynthStereoInDevice", "Outputs plugin input" },
    DeviceTypeRow { 1010, "Sidechain In", "In/Out", 0, 1, "routing", "DataModelSidechainInDevice", "SynthStereoInDevice", "Outputs plugin sidechain input" },
    DeviceTypeRow { 1100, "Stereo Out", "In/Out", 1, 0, "routing", "DataModelStereoOutDevice", "SynthStereoInDevice", "Sends input to plugin output" },
    DeviceTypeRow { 1110, "Tap Send", "In/Out", 1, 1, "routing", "DataModelEnvelopeFollowerInputDevice", "SynthEnvelopeFollowerInputDevice", "Sends input to mod sources which support it and Tap Receive devices" },
    DeviceTypeRow { 1120, "Tap Receive", "In/Out", 0, 1, "routing", "DataModelEnvelopeFollowerOutputDevice", "SynthEnvelopeFollowerOutputDevice", "Outputs the signal sent from a Tap Send device" },
    DeviceTypeRow { 1500, "Gain Lin", "Gain", 1, 1, "gain", "DataModelLinearGainDevice", "SynthLinearGainDevice", "Gain adjustment with linear modulation" },
    DeviceTypeRow { 1501, "Gain dB", "Gain", 1, 1, "gain", "DataModelExpGainDevice", "SynthExpGainDevice", "Gain adjustment with exponential modulation (dB scale)" },
    DeviceTypeRow { 1510, "Panning", "Imaging", 1, 1, "routing", "DataModelPanningDevice", "SynthPanningDevice", "Panning and stereo width adjustment" },
    DeviceTypeRow { 1600, "Distortion", "Distortion", 1, 1, "distortion", "DataModelDistortionDevice", "SynthDistortionDevice", "Different distortion algorithms, from subtle to extreme" },
    DeviceTypeRow { 1700, "Waveshaper", "Distortion", 1, 1, "distortion", "DataModelWaveshaperDevice", "SynthWaveshaperDevice", "A free form waveshaper with editable shape" },
    DeviceTypeRow { 1800, "VariDrive", "Distortion", 1, 1, "distortion", "DataModelVariDriveDevice", "SynthVariDriveDevice", "A saturation algorithm with modulatable parameters" },
    DeviceTypeRow { 1900, "Decimator", "Distortion", 1, 1, "distortion", "DataModelDecimatorDevice", "SynthDecimatorDevice", "A sample rate reducer and bitcrusher" },
    DeviceTypeRow { 2000, "Sine", "Generator", 0, 1, "generators", "DataModelTestDevice", "SynthTestDevice", "A simple sine oscillator" },
    DeviceTypeRow { 2010, "Noise", "Generator", 0, 1, "generators", "DataModelNoiseDevice", "SynthNoiseDevice", "A simple noise generator" },
    DeviceTypeRow { 2020, "Saw/Square", "Generator", 0, 1, "generators", "DataModelEvenOddOscDevice", "SynthEvenOddOscDevice", "Band limited sin/saw/square oscillator" },
    DeviceTypeRow { 2030, "Crackle", "Generator", 0, 1, "generators", "DataModelCrackleDevice", "SynthCrackleDevice", "A random impulse generator with controllable time/gain/pan distributions" },
    DeviceTypeRow { 3000, "Ring Mod", "Modulation", 2, 1, "modfx", "DataModelRingModDevice", "SynthRingModDevice", "Multiplies input 1 and 2" },
    DeviceTypeRow { 3100, "2 Band Split", "Filter", 1, 2, "filters", "DataModelDualBandSplitDevice", "SynthDualBandSplitDevice", "Splits signal into low and high band" },
    DeviceTypeRow { 3150, "3 Band Split", "Filter", 1, 3, "filters", "DataModelTripleBandSplitDevice", "SynthTripleBandSplitDevice", "Splits signal into low, mid and high band" },
    DeviceTypeRow { 3200, "4 Band Split", "Filter", 1, 4, "filters", "DataModelQuadBandSplitDevice", "SynthQuadBandSplitDevice", "Splits signal into low, low mid, high mid, and high band" },
    DeviceTypeRow { 3250, "6 Band Split", "Filter", 1, 6, "filters", "DataModelSixBandSplitDevice", "SynthSixBandSplitDevice", "Splits signal into six frequency bands" },
    DeviceTypeRow { 4000, "Multi Filter", "Filter", 1, 1, "filters", "DataModelMultimodeFilterDevice", "SynthMultimodeFilterDevice", "A select choice of filter algorithms" },
    DeviceTypeRow { 4010, "Param Eq", "Filter", 1, 1, "filters", "DataModelParamEqDevice", "SynthParamEqDevice", "A single EQ band" },
    DeviceTypeRow { 4050, "Vowel Filter", "Filter", 1, 1, "filters", "DataModelFormantFilterDevice", "SynthFormantFilterDevice", "Applies vowel characteristics to input" },
    DeviceTypeRow { 4060, "Splash", "Filter", 1, 1, "filters", "DataModelSplashFilterDevice", "SynthSplashFilterDevice", "A filter with a water surface simulation" },
    DeviceTypeRow { 4070, "Tame", "Filter", 1, 1, "dynamics", "DataModelTameDevice", "SynthTameDevice", "Dynamically reduces or emphasizes peaks in the frequency spectrum" },
    DeviceTypeRow { 4075, "Tame SC", "Filter", 2, 1, "dynamics", "DataModelTameSCDevice", "SynthTameDevice", "Dynamically reduces or emphasizes peaks in the frequency spectrum based on analysis of a separate input" },
    DeviceTypeRow { 4080, "Tone", "Filter", 1, 1, "filters", "DataModelToneDevice", "SynthToneDevice", "A classic tone stack with low, mid and high adjustment" },
    DeviceTypeRow { 4100, "Flanger", "Modulation", 1, 1, "modfx", "DataModelCombFilterDevice", "SynthCombFilterDevice", "A tunable flanger effect. Combine with modulation" },
    DeviceTypeRow { 4200, "Phaser", "Modulation", 1, 1, "modfx", "DataModelPhaserDevice", "SynthPhaserDevice", "A classic phaser effect. Combine with modulation" },
    DeviceTypeRow { 5000, "Tape Dly", "Delay", 1, 1, "delays", "DataModelTapeDelayDevice", "SynthTapeDelayDevice", "A tape delay supporting time modulation with a feedback filter" },
    DeviceTypeRow { 5010, "Shift Dly", "Delay", 1, 1, "delays", "DataModelShiftDelayDevice", "SynthShiftDelayDevice", "A tape delay supporting time modulation with a frequency shifter" },
    DeviceTypeRow { 5100, "Repeater", "Delay", 1, 1, "delays", "DataModelRepeaterDevice", "SynthRepeaterDevice", "A repeater / looper effect. Supports duration and frequency based repetition, can be triggered by modulation" },
    DeviceTypeRow { 5200, "Fixed Dly", "Delay", 1, 1, "delays", "DataModelFixedDelayDevice", "SynthFixedDelayDevice", "An efficient fixed time delay" },
    DeviceTypeRow { 5300, "Multitap Dly", "Delay", 1, 1, "delays", "DataModelMultitapDelayDevice", "SynthMultitapDelayDevice", "A multitap delay" },
    DeviceTypeRow { 5400, "Grain Dly", "Delay", 1, 1, "delays", "DataModelGrainDelayDevice", "SynthGrainDelayDevice", "A granular delay. Modulate time to spread out grains." },
    DeviceTypeRow { 5500, "Chorus", "Modulation", 1, 1, "modfx", "DataModelChorusDevice", "SynthChorusDevice", "A classic chorus effect. Combine with modulation" },
    DeviceTypeRow { 6000, "Freq Shift", "Pitch", 1, 1, "pitch", "DataModelFrequencyShifterDevice", "SynthFrequencyShifterDevice", "A frequency shifter" },
    DeviceTypeRow { 6010, "FFT Shift", "Debug", 1, 1, "pitch", "DataModelFFTPitchDevice", "SynthFFTPitchDevice", "A fft based pitch shifter" },
    DeviceTypeRow { 6015, "Pitch Shift", "Pitch", 1, 1, "pitch", "DataModelPitchShiftDevice", "SynthPitchShiftDevice", "A generic pitch shifter with different algorithms" },
    DeviceTypeRow { 6020, "Voice Shift", "Pitch", 1, 1, "pitch", "DataModelVocalPitchDevice", "SynthVocalPitchDevice", "A voice pitch shifter with independent formant control" },
    DeviceTypeRow { 6030, "Sub Octaver", "Pitch", 1, 1, "pitch", "DataModelOctaverDevice", "SynthOctaverDevice", "A bass subharmonic octave generator" },
    DeviceTypeRow { 7000, "M/S Split", "Imaging", 1, 2, "routing", "DataModelMidSideDevice<SynthMsSplitDevice>", "SynthMsSplitDevice", "Splits stereo input into M and S outputs" },
    DeviceTypeRow { 7010, "M/S Merge", "Imaging", 2, 1, "routing", "DataModelMidSideDevice<SynthMsMergeDevice>", "SynthMsMergeDevice", "Merges M and S inputs into stereo output" },
    DeviceTypeRow { 7020, "M/S Decode", "Imaging", 1, 1, "routing", "DataModelMidSideDevice<SynthMsCodecDevice>", "SynthMsCodecDevice", "Decodes M/S signal to stereo" },
    DeviceTypeRow { 7030, "M/S Encode", "Imaging", 1, 1, "routing", "DataModelMidSideDevice<SynthMsCodecDevice>", "SynthMsCodecDevice", "Encodes stereo signal to M/S" },
    DeviceTypeRow { 7100, "St Split", "Imaging", 1, 2, "routing", "DataModelStereoSplitDevice", "SynthStereoSplitDevice", "Splits stereo input into L and R outputs" },
    DeviceTypeRow { 7110, "St Merge", "Imaging", 2, 1, "routing", "DataModelStereoMergeDevice", "SynthStereoMergeDevice", "Merges L and R inputs into stereo output" },
    DeviceTypeRow { 8000, "IR Verb", "Reverb", 1, 1, "reverb", "DataModelConvolutionDevice", "SynthConvolutionDevice", "A convolution based reverb" },
    DeviceTypeRow { 8010, "Basic Verb", "Reverb", 1, 1, "reverb", "DataModelReverbDevice", "SynthReverbDevice", "A simple algorithmic reverb" },
    DeviceTypeRow { 9000, "Comp", "Dynamics", 1, 1, "dynamics", "DataModelCompressorDevice", "SynthCompressorDevice", "A simple hard knee compressor" },
    DeviceTypeRow { 9001, "Comp SC", "Dynamics", 2, 1, "dynamics", "DataModelCompressorSCDevice", "SynthCompressorDevice", "A simple hard knee compressor controlled by analysis of a second input" },
    DeviceTypeRow { 9010, "Gate", "Dynamics", 1, 1, "dynamics", "DataModelGateDevice", "SynthGateDevice", "A simple hard knee gate" },
    DeviceTypeRow { 9011, "Gate SC", "Dynamics", 2, 1, "dynamics", "DataModelGateSCDevice", "SynthGateDevice", "A simple hard knee gate controlled by analysis of a second input" },
    DeviceTypeRow { 9500, "Vocoder", "Modulation", 2, 1, "modfx", "DataModelSpectralBlendDevice", "SynthSpectralBlendDevice", "Applies a modulator to a carrier in the frequency domain" },
    DeviceTypeRow { 9510, "Warp", "Pitch", 1, 1, "pitch", "DataModelSpectralWarpDevice", "SynthSpectralWarpDevice", "Moves frequencies around based on a mapping curve" },
    DeviceTypeRow { 9520, "Timbre", "Modulation", 1, 1, "modfx", "DataModelCepstralWarpDevice", "SynthCepstralWarpDevice", "Formant and brightness adjustment" },
    DeviceTypeRow { 10000, "Analyzer", "Analyzer", 1, 1, "analysis", "DataModelAnalyzerDevice", "SynthAnalyzerDevice", "A basic graphical analyzer with different display modes" },
    DeviceTypeRow { 10010, "Sample", "Debug", 0, 1, "generators", "DataModelDebugSampleDevice", "SynthDebugSampleDevice", "Primitive sample player for debugging purposes" },
    DeviceTypeRow { 11000, "Wave Align", "Special", 2, 1, "pitch", "DataModelPhaseAlignDevice", "SynthPhaseAlignDevice", "Attempts to align the waveform of input 1 to input 2" },
};

// Pins the table at 60 rows, so adding or removing a row fails to compile until this count is
// changed with it.
static_assert (deviceTypes.size() == 60);
} // namespace

// Linear search over the 60 rows. For example, 9001 returns "Comp SC" with 2 inputs and 1 output,
// while 9002 matches no row and falls through to the Unknown record.
DeviceTypeInfo getDeviceTypeInfo (int typeId)
{
    // Only the first row with a matching id is used. That is why ids must stay unique.
    for (const auto& row : deviceTypes)
        if (row.typeId == typeId)
            return infoOf (row);

    // The fallback has type id 0, which no row uses, so a caller can tell a miss by the id. It has
    // an empty description, "Unknown" for both name and category, and no ports.
    return { 0, "Unknown", {}, "Unknown", 0, 0, false };
}

// Builds a new vector on every call from the constexpr rows. Callers get their own copy and
// nothing is cached between calls.
std::vector<RegisteredType<DeviceTypeInfo>> getRegisteredDeviceTypes()
{
    std::vector<RegisteredType<DeviceTypeInfo>> types;
    // Appends the rows in table order. The id order that RegisteredTypes.h promises therefore
    // holds only while the rows themselves stay sorted. Each row's three code texts are copied as
    // pointers to the same literals.
    for (const auto& row : deviceTypes)
        types.push_back ({ infoOf (row), { row.family, row.documentClass, row.runtimeClass } });
    // Returned by value, so the caller owns the list.
    return types;
}
} // namespace tarvex
