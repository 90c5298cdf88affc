#include "DeviceFactory.h"

#include "DataModelBusPortDevices.h"
#include "DataModelDistortionDevice.h"
#include "DataModelDualBandSplitDevice.h"
#include "DataModelEnvelopeFollowerInputDevice.h"
#include "DataModelEnvelopeFollowerOutputDevice.h"
#include "DataModelExpGainDevice.h"
#include "DataModelLinearGainDevice.h"
#include "DataModelMidSideDevices.h"
#include "DataModelParamEqDevice.h"
#include "DataModelStereoChannelDevices.h"
#include "DataModelTripleBandSplitDevice.h"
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
