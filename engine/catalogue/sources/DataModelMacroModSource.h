#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/DataModelInt.h"

#include <memory>

namespace tarvex
{
// "Macro": one of the engine's six host macro values, smoothed, as modulation. Every document has
// six of them, following macros 0 to 5. One runtime unit serves every voice; it keeps no state a
// voice start resets and publishes nothing.
class DataModelMacroModSource final : public DataModelModSourceBase
{
public:
    DataModelMacroModSource (int typeId, const juce::ValueTree& source);

    bool hasResettableState() const override { return false; }
    bool publishesToUi() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelInt& getMacroIndex() const noexcept { return *macroIndex; } // "midx", 0..5

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> macroIndex;
};
} // namespace tarvex
