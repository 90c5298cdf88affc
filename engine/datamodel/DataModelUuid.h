#pragma once

#include "DataModelValueBase.h"

namespace tarvex
{
// A UUID value, stored as 32 lower-case hexadecimal digits. It is taken over from a document only
// by adopting its element when it attaches, never by restoreFromTree.
class DataModelUuid : public DataModelValueBase
{
public:
    DataModelUuid (const juce::Identifier& tag, const juce::Uuid& uuid);

    void setValue (const juce::Uuid& newValue);
    void update() override;
    void restoreFromTree (const juce::ValueTree&) override {}

    // The current value parsed as a UUID.
    juce::Uuid getUuid() const;

    // The hexadecimal digits of the text fill the 16 bytes in order; other characters (dashes) are
    // skipped and missing bytes are 0. juce::Uuid's own parser reads other letters as digits.
    static juce::Uuid parse (const juce::String& text);
    static juce::String toText (const juce::Uuid& uuid);

    juce::Uuid committedValue;
};
} // namespace tarvex
