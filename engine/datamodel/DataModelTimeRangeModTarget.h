#pragma once

#include "DataModelModTargetBase.h"
#include "DataModelTimeSource.h"

namespace tarvex
{
// A rate or duration target: a position 0..1 between two time sources, each entered directly or
// synced to the tempo. Modulation moves the position; the runtime reads the tempo to resolve it.
class DataModelTimeRangeModTarget : public DataModelModTargetBase
{
public:
    bool hasUpdateCommand (const SynthUnitBase&) const override { return true; }
    bool receivesTempo() const override { return true; }

    DataModelFloat& position;
    DataModelTimeSource& from;
    DataModelTimeSource& to;

protected:
    struct Layout
    {
        int typeId;
        const char* displayName;
        const char* positionKey;
        const char* fromKey;
        const char* toKey;
        int timeSourceMode;
        float defaultPosition, defaultFrom, defaultTo, maxTime;
    };

    DataModelTimeRangeModTarget (const juce::Identifier& tag, const Layout& layout);
};

class DataModelRateModTarget : public DataModelTimeRangeModTarget
{
public:
    explicit DataModelRateModTarget (const juce::Identifier& tag);
};

class DataModelDurationModTarget : public DataModelTimeRangeModTarget
{
public:
    explicit DataModelDurationModTarget (const juce::Identifier& tag);
};
} // namespace tarvex
