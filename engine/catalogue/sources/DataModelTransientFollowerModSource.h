#pragma once

#include "DataModelAudioFollowerModSource.h"

namespace tarvex
{
// "Transient": how far the level of an audio input jumps above its recent level, as modulation.
class DataModelTransientFollowerModSource final : public DataModelAudioFollowerModSource
{
public:
    DataModelTransientFollowerModSource (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelFloat& getAttack() const noexcept { return *attack; } // "atktime", s
    DataModelFloat& getGain() const noexcept { return *gain; }     // "gain", dB
    DataModelFloat& getOffset() const noexcept { return *offset; } // "offset"

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelFloat> attack, gain, offset;
};
} // namespace tarvex
