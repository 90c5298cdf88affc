#include "DeviceFactory.h"

#include "catalogue/distortion/DataModelDecimatorDevice.h"
#include "catalogue/distortion/DataModelDistortionDevice.h"
#include "catalogue/distortion/DataModelVariDriveDevice.h"
#include "catalogue/distortion/DataModelWaveshaperDevice.h"
#include "catalogue/filters/DataModelDualBandSplitDevice.h"
#include "catalogue/filters/DataModelParamEqDevice.h"
#include "catalogue/filters/DataModelTripleBandSplitDevice.h"
#include "catalogue/gain/DataModelExpGainDevice.h"
#include "catalogue/gain/DataModelLinearGainDevice.h"
#include "catalogue/generators/DataModelCrackleDevice.h"
#include "catalogue/generators/DataModelEvenOddOscDevice.h"
#include "catalogue/generators/DataModelNoiseDevice.h"
#include "catalogue/generators/DataModelTestDevice.h"
#include "catalogue/routing/DataModelBusPortDevices.h"
#include "catalogue/routing/DataModelEnvelopeFollowerInputDevice.h"
#include "catalogue/routing/DataModelEnvelopeFollowerOutputDevice.h"
#include "catalogue/routing/DataModelMidSideDevices.h"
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
    switch (typeId)
    {
        case 1000: return std::make_unique<DataModelStereoInDevice> (typeId, source);
        case 1010: return std::make_unique<DataModelSidechainInDevice> (typeId, source);
        case 1100: return std::make_unique<DataModelStereoOutDevice> (typeId, source);
        case 1110: return std::make_unique<DataModelEnvelopeFollowerInputDevice> (typeId, source);
        case 1120: return std::make_unique<DataModelEnvelopeFollowerOutputDevice> (typeId, source);
        case 1500: return std::make_unique<DataModelLinearGainDevice> (typeId, source);
        case 1501: return std::make_unique<DataModelExpGainDevice> (typeId, source);
        case 1600: return std::make_unique<DataModelDistortionDevice> (typeId, source);
        case 1700: return std::make_unique<DataModelWaveshaperDevice> (typeId, source);
        case 1800: return std::make_unique<DataModelVariDriveDevice> (typeId, source);
        case 1900: return std::make_unique<DataModelDecimatorDevice> (typeId, source);
        case 2000: return std::make_unique<DataModelTestDevice> (typeId, source);
        case 2010: return std::make_unique<DataModelNoiseDevice> (typeId, source);
        case 2020: return std::make_unique<DataModelEvenOddOscDevice> (typeId, source);
        case 2030: return std::make_unique<DataModelCrackleDevice> (typeId, source);
        case 3100: return std::make_unique<DataModelDualBandSplitDevice> (typeId, source);
        case 3150: return std::make_unique<DataModelTripleBandSplitDevice> (typeId, source);
        case 4010: return std::make_unique<DataModelParamEqDevice> (typeId, source);
        case 7000: return std::make_unique<DataModelMsSplitDevice> (typeId, source);
        case 7010: return std::make_unique<DataModelMsMergeDevice> (typeId, source);
        case 7020: return std::make_unique<DataModelMsDecodeDevice> (typeId, source);
        case 7030: return std::make_unique<DataModelMsEncodeDevice> (typeId, source);
        case 7100: return std::make_unique<DataModelStereoSplitDevice> (typeId, source);
        case 7110: return std::make_unique<DataModelStereoMergeDevice> (typeId, source);
        default: return nullptr;
    }
}
} // namespace

DataModelDeviceBase::Ptr createDevice (int typeId, const juce::ValueTree& source)
{
    return UnitFactory::withParameters (constructDevice (typeId, source));
}
} // namespace tarvex
