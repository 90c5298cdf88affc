#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::tools
{
// A file the render hosts write, named as the command line named it: made absolute against the
// working folder, its text otherwise kept as typed. Links and ".." in it are the kernel's to follow
// (see OutputTarget): a juce::File collapses "alias/.." as text, which is not where a link named
// "alias" leads.
class OutputPath
{
public:
    OutputPath() = default;
    explicit OutputPath (const juce::String& name); // absolute, or from the working folder
    explicit OutputPath (const juce::File& file) : OutputPath (file.getFullPathName()) {}

    bool isEmpty() const { return path.isEmpty(); }
    const juce::String& getFullPathName() const { return path; }
    juce::String getFolderName() const; // the text before the last "/" ("/" for a file at the top)
    juce::String getFileName() const;   // the text after it

    // Another file in the same folder, the folder named as this one names it.
    OutputPath withFileName (const juce::String& name) const;

private:
    juce::String path;
};
} // namespace quorvane::tools
