#pragma once

#include "DataModelDeviceBase.h"

namespace tarvex
{
// A device whose runtime unit keeps nothing a voice start should reset, so the builder only clears
// its ports there. Types that read no parameter once per block also go without an update command.
class DataModelStatelessDevice : public DataModelDeviceBase
{
public:
    bool hasResettableState() const override { return false; }
    bool hasUpdateCommand() const override { return updatesPerBlock; }

protected:
    DataModelStatelessDevice (int typeId, const juce::ValueTree& source, bool needsBlockUpdate)
        : DataModelDeviceBase (typeId, source), updatesPerBlock (needsBlockUpdate)
    {
    }

private:
    const bool updatesPerBlock;
};
} // namespace tarvex
