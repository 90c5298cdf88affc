#pragma once

#include "DataModelAudioFollowerModSource.h"

namespace tarvex
{
// "Env Follow": the level of an audio input as modulation, either as gain and offset or mapped
// through a dB range, shaped by a response curve.
class DataModelEnvelopeFollowerModSource final : public DataModelAudioFollowerModSource
{
public:
    DataModelEnvelopeFollowerModSource (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelFloat& getAttack() const noexcept { return *attack; }          // "atktime", s
    DataModelFloat& getHold() const noexcept { return *hold; }              // "holdTime", s
    DataModelFloat& getRelease() const noexcept { return *release; }        // "reltime", s
    DataModelFloat& getGain() const noexcept { return *gain; }              // "gain", dB
    DataModelFloat& getOffset() const noexcept { return *offset; }          // "offset"
    DataModelFloat& getRangeFrom() const noexcept { return *dbFrom; }       // "dbFrom", dB
    DataModelFloat& getRangeTo() const noexcept { return *dbTo; }           // "dbTo", dB
    DataModelBool& getHighQuality() const noexcept { return *highQuality; } // "hqmode"
    DataModelBool& getDecibelMode() const noexcept { return *decibelMode; } // "dbmode"

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelFloat> attack, hold, release, gain, offset, dbFrom, dbTo;
    std::unique_ptr<DataModelBool> highQuality, decibelMode;
};
} // namespace tarvex
