#pragma once

#include "DataModelString.h"

namespace tarvex
{
// A sample file's path. Whenever its element's path changes or the element is replaced (a
// document load), it asks the sample cache to start loading the file, on the changing thread and
// long before the next commit; otherwise it commits like a text. A path stored as plain text (a
// Sample device's) keeps that type in the document.
class DataModelSampleFile : public DataModelString
{
public:
    DataModelSampleFile (const juce::Identifier& tag, const juce::String& defaultPath, const juce::String& type = "samplefile");

    void valueTreePropertyChanged (juce::ValueTree& element, const juce::Identifier& attribute) override;
    void valueTreeRedirected (juce::ValueTree& element) override;

private:
    void requestPreload() const;
};
} // namespace tarvex
