#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelSampleFile.h"
#include "datamodel/DataModelTimeSource.h"
#include "runtime/media/ConvolutionJob.h"

namespace tarvex
{
// "IR Verb": convolves with an impulse-response file prepared by the convolution thread in the
// device's own job, delays the result by a pre-delay of up to 5 s and mixes it with the input. Its
// "on" acts live.
class DataModelConvolutionDevice final : public DataModelDeviceBase
{
public:
    DataModelConvolutionDevice (int typeId, const juce::ValueTree& source);
    ~DataModelConvolutionDevice() override;

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // Where the runtime units hand texts they let go of (null outside a document).
    using DataModelBase::getRetireList;
    bool hasSampleError() const override;

    // Null when the convolution manager could not be reached; the device then plays dry only.
    ConvolutionDataManager::ConvolutionJob* getJob() const noexcept { return jobHandle.job.get(); }

    DataModelSampleFile& getSampleFile() const noexcept { return *sampleFile; }
    DataModelBool& getNormalise() const noexcept { return *normalise; }
    DataModelBool& getPeakNormalise() const noexcept { return *peakNormalise; }
    DataModelBool& getReverse() const noexcept { return *reverse; }
    DataModelFloat& getStartOffset() const noexcept { return *startOffset; }
    DataModelTimeSource& getPreDelay() const noexcept { return *preDelay; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    void dropJob() noexcept;

    ConvolutionDataManager::ConvolutionJobHandle jobHandle;
    std::unique_ptr<DataModelSampleFile> sampleFile;    // "sfile"
    std::unique_ptr<DataModelBool> normalise;           // "snorm"
    std::unique_ptr<DataModelBool> peakNormalise;       // "snormleg"
    std::unique_ptr<DataModelBool> reverse;             // "srev"
    std::unique_ptr<DataModelFloat> startOffset;        // "soff", share of the response skipped
    std::unique_ptr<DataModelTimeSource> preDelay;      // "pdly", 0..5 s
    std::unique_ptr<DataModelGenericModTarget> dryWet;  // "drywet", "Dry/Wet"
};
} // namespace tarvex
