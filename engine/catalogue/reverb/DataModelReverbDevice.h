#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Basic Verb": an algorithmic stereo reverb. Its "on" acts live: switching off glides the wet
// amount to 0.
class DataModelReverbDevice final : public DataModelDeviceBase
{
public:
    DataModelReverbDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelGenericModTarget& getSize() const noexcept { return *size; }
    DataModelGenericModTarget& getDamping() const noexcept { return *damping; }
    DataModelGenericModTarget& getWidth() const noexcept { return *width; }
    DataModelFloat& getDelayScale() const noexcept { return *delayScale; }
    DataModelFloat& getModulation() const noexcept { return *modulation; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> size;    // "sz"
    std::unique_ptr<DataModelGenericModTarget> damping; // "damp"
    std::unique_ptr<DataModelGenericModTarget> width;   // "stwidth"
    std::unique_ptr<DataModelFloat> delayScale;         // "mscale", scales every comb delay
    std::unique_ptr<DataModelFloat> modulation;         // "mint", rate and depth of the comb LFOs
    std::unique_ptr<DataModelGenericModTarget> dryWet;  // "drywet"
};
} // namespace tarvex
