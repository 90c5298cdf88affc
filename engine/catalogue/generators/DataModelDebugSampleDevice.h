#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelString.h"

namespace tarvex
{
// "Sample": plays the file at "spath" once from its start at every reset, for debugging. Its "on"
// waits for silence.
class DataModelDebugSampleDevice final : public DataModelDeviceBase
{
public:
    DataModelDebugSampleDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // Where the runtime units hand texts they let go of (null outside a document).
    using DataModelBase::getRetireList;

    DataModelString& getPath() const noexcept { return *path; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelString> path; // "spath", a file-system path
};
} // namespace tarvex
