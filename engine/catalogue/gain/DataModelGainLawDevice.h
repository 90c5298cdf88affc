#pragma once

#include "catalogue/DataModelStatelessDevice.h"

namespace tarvex
{
// What the two gain devices share: a gain law ("gaintpe": attenuate, or boost by up to 6, 12 or
// 24 dB), smoothing that can be switched off ("smoothoff") and polarity inversion ("pinv"),
// declared in that order before the type's gain target.
class DataModelGainLawDevice : public DataModelStatelessDevice
{
public:
    DataModelInt& getGainLaw() const noexcept { return *gainLaw; }
    DataModelBool& getSmoothingOff() const noexcept { return *smoothingOff; }
    DataModelBool& getPolarityInverted() const noexcept { return *polarityInverted; }

protected:
    // lawWaitsForSilence: whether a change of the law is committed only while the engine is silent.
    DataModelGainLawDevice (int typeId, const juce::ValueTree& source, bool lawWaitsForSilence);

    void createLawParameters();

private:
    const bool lawIsGated;
    std::unique_ptr<DataModelInt> gainLaw;           // "gaintpe"
    std::unique_ptr<DataModelBool> smoothingOff;     // "smoothoff"
    std::unique_ptr<DataModelBool> polarityInverted; // "pinv"
};
} // namespace tarvex
