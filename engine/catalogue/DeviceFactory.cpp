#include "DeviceFactory.h"

#include "catalogue/distortion/DataModelDistortionDevice.h"
#include "catalogue/filters/DataModelDualBandSplitDevice.h"
#include "catalogue/filters/DataModelParamEqDevice.h"
#include "catalogue/filters/DataModelTripleBandSplitDevice.h"
#include "catalogue/gain/DataModelExpGainDevice.h"
#include "catalogue/gain/DataModelLinearGainDevice.h"
#include "catalogue/modfx/DataModelCepstralWarpDevice.h"
#include "catalogue/modfx/DataModelChorusDevice.h"
#include "catalogue/modfx/DataModelCombFilterDevice.h"
#include "catalogue/modfx/DataModelPhaserDevice.h"
#include "catalogue/modfx/DataModelSpectralBlendDevice.h"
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
        case 3100: return std::make_unique<DataModelDualBandSplitDevice> (typeId, source);
        case 3150: return std::make_unique<DataModelTripleBandSplitDevice> (typeId, source);
        case 4010: return std::make_unique<DataModelParamEqDevice> (typeId, source);
        case 4100: return std::make_unique<DataModelCombFilterDevice> (typeId, source);
        case 4200: return std::make_unique<DataModelPhaserDevice> (typeId, source);
        case 5500: return std::make_unique<DataModelChorusDevice> (typeId, source);
        case 7000: return std::make_unique<DataModelMsSplitDevice> (typeId, source);
        case 7010: return std::make_unique<DataModelMsMergeDevice> (typeId, source);
        case 7020: return std::make_unique<DataModelMsDecodeDevice> (typeId, source);
        case 7030: return std::make_unique<DataModelMsEncodeDevice> (typeId, source);
        case 7100: return std::make_unique<DataModelStereoSplitDevice> (typeId, source);
        case 7110: return std::make_unique<DataModelStereoMergeDevice> (typeId, source);
        case 9500: return std::make_unique<DataModelSpectralBlendDevice> (typeId, source);
        case 9520: return std::make_unique<DataModelCepstralWarpDevice> (typeId, source);
        default: return nullptr;
    }
}
} // namespace

DataModelDeviceBase::Ptr createDevice (int typeId, const juce::ValueTree& source)
{
    return UnitFactory::withParameters (constructDevice (typeId, source));
}
} // namespace tarvex
