/*
 * Turns a device type id into the document class of that type, then has UnitFactory declare the
 * new device's parameters. createDevice is where both device list containers get their new
 * devices. constructDevice only builds the object, one class per listed id, and side-chain
 * variants are classes of their own. An unlisted id yields null, which is handed on to
 * withParameters as is.
 */
#include "DeviceFactory.h"

#include "catalogue/analysis/DataModelAnalyzerDevice.h"
#include "catalogue/delays/DataModelFixedDelayDevice.h"
#include "catalogue/delays/DataModelGrainDelayDevice.h"
#include "catalogue/delays/DataModelMultitapDelayDevice.h"
#include "catalogue/delays/DataModelRepeaterDevice.h"
#include "catalogue/delays/DataModelShiftDelayDevice.h"
#include "catalogue/delays/DataModelTapeDelayDevice.h"
#include "catalogue/distortion/DataModelDecimatorDevice.h"
#include "catalogue/distortion/DataModelDistortionDevice.h"
#include "catalogue/distortion/DataModelVariDriveDevice.h"
#include "catalogue/distortion/DataModelWaveshaperDevice.h"
#include "catalogue/dynamics/DataModelCompressorDevice.h"
#include "catalogue/dynamics/DataModelGateDevice.h"
#include "catalogue/dynamics/DataModelTameDevice.h"
#include "catalogue/filters/DataModelDualBandSplitDevice.h"
#include "catalogue/filters/DataModelFormantFilterDevice.h"
#include "catalogue/filters/DataModelMultimodeFilterDevice.h"
#include "catalogue/filters/DataModelParamEqDevice.h"
#include "catalogue/filters/DataModelQuadBandSplitDevice.h"
#include "catalogue/filters/DataModelSixBandSplitDevice.h"
#include "catalogue/filters/DataModelSplashFilterDevice.h"
#include "catalogue/filters/DataModelToneDevice.h"
#include "catalogue/filters/DataModelTripleBandSplitDevice.h"
#include "catalogue/gain/DataModelExpGainDevice.h"
#include "catalogue/gain/DataModelLinearGainDevice.h"
#include "catalogue/generators/DataModelCrackleDevice.h"
#include "catalogue/generators/DataModelDebugSampleDevice.h"
#include "catalogue/generators/DataModelEvenOddOscDevice.h"
#include "catalogue/generators/DataModelNoiseDevice.h"
#include "catalogue/generators/DataModelTestDevice.h"
#include "catalogue/modfx/DataModelCepstralWarpDevice.h"
#include "catalogue/modfx/DataModelChorusDevice.h"
#include "catalogue/modfx/DataModelCombFilterDevice.h"
#include "catalogue/modfx/DataModelPhaserDevice.h"
#include "catalogue/modfx/DataModelRingModDevice.h"
#include "catalogue/modfx/DataModelSpectralBlendDevice.h"
#include "catalogue/pitch/DataModelFFTPitchDevice.h"
#include "catalogue/pitch/DataModelFrequencyShifterDevice.h"
#include "catalogue/pitch/DataModelOctaverDevice.h"
#include "catalogue/pitch/DataModelPhaseAlignDevice.h"
#include "catalogue/pitch/DataModelPitchShiftDevice.h"
#include "catalogue/pitch/DataModelSpectralWarpDevice.h"
#include "catalogue/pitch/DataModelVocalPitchDevice.h"
#include "catalogue/reverb/DataModelConvolutionDevice.h"
#include "catalogue/reverb/DataModelReverbDevice.h"
#include "catalogue/routing/DataModelBusPortDevices.h"
#include "catalogue/routing/DataModelEnvelopeFollowerInputDevice.h"
#include "catalogue/routing/DataModelEnvelopeFollowerOutputDevice.h"
#include "catalogue/routing/DataModelMidSideDevices.h"
#include "catalogue/routing/DataModelPanningDevice.h"
#include "catalogue/routing/DataModelStereoChannelDevices.h"
#include "UnitFactory.h"

namespace tarvex
{
namespace
{
// The class of each device type id. A new type includes its header above and adds its case, e.g.
//     case 3200: return std::make_unique<DataModelQuadBandSplitDevice> (typeId, source);
// Side-chain variants construct their own class, which shares its base type's parameters.
std::unique_ptr<DataModelDeviceBase> constructDevice (int typeId, const juce::ValueTree& source)
{
    // Each id is read from an element's "value", so documents store these numbers. Changing or
    // reusing one makes saved devices load as another class or as none.
    switch (typeId)
    {
        // The 1000s are routing devices: the stereo and side-chain inputs, the stereo output, and
        // the envelope follower's input and output devices.
        case 1000: return std::make_unique<DataModelStereoInDevice> (typeId, source);
        case 1010: return std::make_unique<DataModelSidechainInDevice> (typeId, source);
        case 1100: return std::make_unique<DataModelStereoOutDevice> (typeId, source);
        case 1110: return std::make_unique<DataModelEnvelopeFollowerInputDevice> (typeId, source);
        case 1120: return std::make_unique<DataModelEnvelopeFollowerOutputDevice> (typeId, source);
        // Gain comes in a linear (1500) and an exponential (1501) form, and panning shares the
        // 1500s.
        case 1500: return std::make_unique<DataModelLinearGainDevice> (typeId, source);
        case 1501: return std::make_unique<DataModelExpGainDevice> (typeId, source);
        case 1510: return std::make_unique<DataModelPanningDevice> (typeId, source);
        // The distortion types take one hundred each, from 1600 to 1900.
        case 1600: return std::make_unique<DataModelDistortionDevice> (typeId, source);
        case 1700: return std::make_unique<DataModelWaveshaperDevice> (typeId, source);
        case 1800: return std::make_unique<DataModelVariDriveDevice> (typeId, source);
        case 1900: return std::make_unique<DataModelDecimatorDevice> (typeId, source);
        // Generators sit in the 2000s, ten apart: test, noise, even/odd oscillator and crackle.
        case 2000: return std::make_unique<DataModelTestDevice> (typeId, source);
        case 2010: return std::make_unique<DataModelNoiseDevice> (typeId, source);
        case 2020: return std::make_unique<DataModelEvenOddOscDevice> (typeId, source);
        case 2030: return std::make_unique<DataModelCrackleDevice> (typeId, source);
        // Ring modulation opens the 3000s, and the band splitters follow, ordered by band count:
        // two at 3100, three at 3150, four at 3200 and six at 3250.
        case 3000: return std::make_unique<DataModelRingModDevice> (typeId, source);
        case 3100: return std::make_unique<DataModelDualBandSplitDevice> (typeId, source);
        case 3150: return std::make_unique<DataModelTripleBandSplitDevice> (typeId, source);
        case 3200: return std::make_unique<DataModelQuadBandSplitDevice> (typeId, source);
        case 3250: return std::make_unique<DataModelSixBandSplitDevice> (typeId, source);
        // Filters fill the 4000s, with the multimode filter first and the parametric EQ next.
        case 4000: return std::make_unique<DataModelMultimodeFilterDevice> (typeId, source);
        case 4010: return std::make_unique<DataModelParamEqDevice> (typeId, source);
        case 4050: return std::make_unique<DataModelFormantFilterDevice> (typeId, source);
        case 4060: return std::make_unique<DataModelSplashFilterDevice> (typeId, source);
        case 4070: return std::make_unique<DataModelTameDevice> (typeId, source);
        // The side-chain Tame has its own id and class, 4075, next to its base type at 4070.
        case 4075: return std::make_unique<DataModelTameSCDevice> (typeId, source);
        case 4080: return std::make_unique<DataModelToneDevice> (typeId, source);
        // The comb filter and the phaser come from the modulation-effects folder yet keep ids in
        // the 4000s.
        case 4100: return std::make_unique<DataModelCombFilterDevice> (typeId, source);
        case 4200: return std::make_unique<DataModelPhaserDevice> (typeId, source);
        // Delays run from 5000 to 5400, and chorus follows at 5500.
        case 5000: return std::make_unique<DataModelTapeDelayDevice> (typeId, source);
        case 5010: return std::make_unique<DataModelShiftDelayDevice> (typeId, source);
        case 5100: return std::make_unique<DataModelRepeaterDevice> (typeId, source);
        case 5200: return std::make_unique<DataModelFixedDelayDevice> (typeId, source);
        case 5300: return std::make_unique<DataModelMultitapDelayDevice> (typeId, source);
        case 5400: return std::make_unique<DataModelGrainDelayDevice> (typeId, source);
        case 5500: return std::make_unique<DataModelChorusDevice> (typeId, source);
        // Pitch devices take the 6000s, with the frequency shifter first.
        case 6000: return std::make_unique<DataModelFrequencyShifterDevice> (typeId, source);
        case 6010: return std::make_unique<DataModelFFTPitchDevice> (typeId, source);
        case 6015: return std::make_unique<DataModelPitchShiftDevice> (typeId, source);
        case 6020: return std::make_unique<DataModelVocalPitchDevice> (typeId, source);
        case 6030: return std::make_unique<DataModelOctaverDevice> (typeId, source);
        // Mid/side devices take 7000 to 7030 (split, merge, decode, encode), and plain stereo
        // split and merge take 7100 and 7110.
        case 7000: return std::make_unique<DataModelMsSplitDevice> (typeId, source);
        case 7010: return std::make_unique<DataModelMsMergeDevice> (typeId, source);
        case 7020: return std::make_unique<DataModelMsDecodeDevice> (typeId, source);
        case 7030: return std::make_unique<DataModelMsEncodeDevice> (typeId, source);
        case 7100: return std::make_unique<DataModelStereoSplitDevice> (typeId, source);
        case 7110: return std::make_unique<DataModelStereoMergeDevice> (typeId, source);
        // Convolution and reverb share the 8000s.
        case 8000: return std::make_unique<DataModelConvolutionDevice> (typeId, source);
        case 8010: return std::make_unique<DataModelReverbDevice> (typeId, source);
        // In dynamics, the id just after each base type is its side-chain variant: compressor
        // 9000/9001 and gate 9010/9011.
        case 9000: return std::make_unique<DataModelCompressorDevice> (typeId, source);
        case 9001: return std::make_unique<DataModelCompressorSCDevice> (typeId, source);
        case 9010: return std::make_unique<DataModelGateDevice> (typeId, source);
        case 9011: return std::make_unique<DataModelGateSCDevice> (typeId, source);
        // Spectral blend, spectral warp and cepstral warp take 9500 to 9520, though their classes
        // come from two different folders.
        case 9500: return std::make_unique<DataModelSpectralBlendDevice> (typeId, source);
        case 9510: return std::make_unique<DataModelSpectralWarpDevice> (typeId, source);
        case 9520: return std::make_unique<DataModelCepstralWarpDevice> (typeId, source);
        // The analyzer and the debug sample generator take the 10000s, and phase alignment stands
        // alone at 11000.
        case 10000: return std::make_unique<DataModelAnalyzerDevice> (typeId, source);
        case 10010: return std::make_unique<DataModelDebugSampleDevice> (typeId, source);
        case 11000: return std::make_unique<DataModelPhaseAlignDevice> (typeId, source);
        // Any id not listed, including gaps such as 1200, yields null for createDevice to pass on.
        default: return nullptr;
    }
}
} // namespace

DataModelDeviceBase::Ptr createDevice (int typeId, const juce::ValueTree& source)
{
    // Construction and parameter setup are separate steps so that createParameters runs once the
    // derived object exists. A virtual call made from the base constructor would not reach the
    // derived type's override.
    return UnitFactory::withParameters (constructDevice (typeId, source));
}
} // namespace tarvex
