/*
 * A boolean document node: update reads the element's value as a flag into committedValue for the
 * runtime.
 */
#pragma once

#include "CommittedValue.h"
#include "DataModelValueBase.h"

namespace tarvex
{
class DataModelBool : public DataModelValueBase
{
public:
    DataModelBool (const juce::Identifier& tag, bool defaultValue);

    void setValue (bool newValue);
    void update() override;

    CommittedValue<bool> committedValue;
};
} // namespace tarvex
