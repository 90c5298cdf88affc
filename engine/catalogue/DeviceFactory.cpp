#include "DeviceFactory.h"

#include "catalogue/analysis/DataModelAnalyzerDevice.h"
#include "catalogue/distortion/DataModelDistortionDevice.h"
#include "catalogue/filters/DataModelDualBandSplitDevice.h"
#include "catalogue/filters/DataModelParamEqDevice.h"
#include "catalogue/filters/DataModelTripleBandSplitDevice.h"
#include "catalogue/gain/DataModelExpGainDevice.h"
#include "catalogue/gain/DataModelLinearGainDevice.h"
#include "catalogue/modfx/DataModelRingModDevice.h"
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
    switch (typeId)
    {
        case 1000: return std::make_unique<DataModelStereoInDevice> (typeId, source);
        case 1010: return std::make_unique<DataModelSidechainInDevice> (typeId, source);
        case 1100: return std::make_unique<DataModelStereoOutDevice> (typeId, source);
        case 1110: return std::make_unique<DataModelEnvelopeFollowerInputDevice> (typeId, source);
        case 1120: return std::make_unique<DataModelEnvelopeFollowerOutputDevice> (typeId, source);
        case 1500: return std::make_unique<DataModelLinearGainDevice> (typeId, source);
        case 1501: return std::make_unique<DataModelExpGainDevice> (typeId, source);
        case 1510: return std::make_unique<DataModelPanningDevice> (typeId, source);
        case 1600: return std::make_unique<DataModelDistortionDevice> (typeId, source);
        case 3000: return std::make_unique<DataModelRingModDevice> (typeId, source);
        case 3100: return std::make_unique<DataModelDualBandSplitDevice> (typeId, source);
        case 3150: return std::make_unique<DataModelTripleBandSplitDevice> (typeId, source);
        case 4010: return std::make_unique<DataModelParamEqDevice> (typeId, source);
        case 7000: return std::make_unique<DataModelMsSplitDevice> (typeId, source);
        case 7010: return std::make_unique<DataModelMsMergeDevice> (typeId, source);
        case 7020: return std::make_unique<DataModelMsDecodeDevice> (typeId, source);
        case 7030: return std::make_unique<DataModelMsEncodeDevice> (typeId, source);
        case 7100: return std::make_unique<DataModelStereoSplitDevice> (typeId, source);
        case 7110: return std::make_unique<DataModelStereoMergeDevice> (typeId, source);
        case 8010: return std::make_unique<DataModelReverbDevice> (typeId, source);
        case 10000: return std::make_unique<DataModelAnalyzerDevice> (typeId, source);
        default: return nullptr;
    }
}
} // namespace

DataModelDeviceBase::Ptr createDevice (int typeId, const juce::ValueTree& source)
{
    return UnitFactory::withParameters (constructDevice (typeId, source));
}
} // namespace tarvex
