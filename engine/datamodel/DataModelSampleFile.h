#pragma once

#include "DataModelString.h"

namespace tarvex
{
// A sample file's path, of type "samplefile"; it commits like a text. It asks for no file: the
// engine that plays the document does, for the devices that play (parsing, listing or checking a
// document reads no media file).
class DataModelSampleFile : public DataModelString
{
public:
    DataModelSampleFile (const juce::Identifier& tag, const juce::String& defaultPath);
};
} // namespace tarvex
