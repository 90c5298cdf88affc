#pragma once

#include "SynthUnitBase.h"

namespace tarvex
{
class DataModelUnitBase;

// The base of every runtime modulation source. A source writes modulation output 1; its publish
// hands that value to the document object for display. It never owns or deletes the document unit.
class SynthModSourceBase : public SynthUnitBase
{
public:
    // unit: the source's document object; outputValue: that object's published output value, any
    // type a float can be assigned to (a relaxed atomic where the editor reads it on another thread).
    template <typename PublishedValue>
    SynthModSourceBase (DataModelUnitBase& unit, PublishedValue& outputValue)
        : documentUnit (&unit),
          publishedOutput (&outputValue),
          storeOutput ([] (void* published, float value) noexcept { *static_cast<PublishedValue*> (published) = value; })
    {
    }

    // Per block: the document's output value = modulation output 1.
    void publish() override;

    DataModelUnitBase* const documentUnit;

private:
    void* const publishedOutput;
    void (*const storeOutput) (void*, float) noexcept;
};
} // namespace tarvex
