/*
 * Owns the IR Verb's parameters and its job in the shared convolution cache. The job is created
 * before the parameters, queried for a load failure, and handed back for removal when the
 * parameters are rebuilt or the device is destroyed.
 */
#include "DataModelConvolutionDevice.h"

#include "runtime/media/ConvolutionDataCache.h"
#include "units/reverb/SynthConvolutionDevice.h"

namespace tarvex
{
DataModelConvolutionDevice::DataModelConvolutionDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

DataModelConvolutionDevice::~DataModelConvolutionDevice()
{
    // Hands the job back so the cache can remove it.
    dropJob();
}

void DataModelConvolutionDevice::dropJob() noexcept
{
    // The job is not freed here, only flagged for the cache to remove. Clearing the handle
    // afterwards makes a second call do nothing, which lets both createParameters and the
    // destructor call it.
    if (jobHandle.job != nullptr)
        jobHandle.job->removeRequested = true;
    jobHandle.job = nullptr;
}

void DataModelConvolutionDevice::createParameters()
{
    // The job comes first, before any runtime unit can exist to use it.
    dropJob();
    // With no cache instance the job stays null: getJob returns null and hasSampleError reports
    // false.
    if (auto* cache = ConvolutionDataManager::ConvolutionDataCache::getInstance())
        jobHandle.job = cache->createJob();

    sampleFile = addParameter (std::make_unique<DataModelSampleFile> ("sfile", juce::String()));
    normalise = addParameter (std::make_unique<DataModelBool> ("snorm", true));
    peakNormalise = addParameter (std::make_unique<DataModelBool> ("snormleg", false));
    reverse = addParameter (std::make_unique<DataModelBool> ("srev", false));
    startOffset = addParameter (std::make_unique<DataModelFloat> ("soff", 0.0f, 0.0f, 1.0f, 0.00001f));
    preDelay = addParameter (std::make_unique<DataModelTimeSource> ("pdly", DataModelTimeSource::durationMode, 0.0f, 0.0f, 5.0f, 0.001f));
    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 0.5f, 0.0f, 1.0f, 0.001f), "Dry/Wet");
    makeOnSwitchLive();
}

bool DataModelConvolutionDevice::hasSampleError() const
{
    // Only the failed state counts; a null job or any other state reports no error.
    return jobHandle.job != nullptr && jobHandle.job->getState() == ConvolutionDataManager::failed;
}

std::unique_ptr<SynthUnitBase> DataModelConvolutionDevice::createSynthUnit()
{
    return std::make_unique<SynthConvolutionDevice> (*this);
}
} // namespace tarvex
