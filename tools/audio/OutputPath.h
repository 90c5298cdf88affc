#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::tools
{
// A file the render hosts write, named as the command line named it: its text is kept as typed.
// Links and ".." in it are the kernel's to follow (see OutputTarget), and a relative name is found
// from the working folder itself, as the kernel finds it, never from the folder's name: that name
// may lead elsewhere by the time it is walked (a folder renamed, or swapped for a link), and a
// removed folder, or one deeper than the kernel names, has none. A juce::File would join the name
// to the folder's text, and collapse "alias/.." as text, which is not where a link "alias" leads.
// The text keeps the bytes given, UTF-8 or not (see CommandLineText).
class OutputPath
{
public:
    OutputPath() = default;
    explicit OutputPath (const juce::String& name); // absolute, or from the working folder
    explicit OutputPath (const juce::File& file) : OutputPath (file.getFullPathName()) {}

    bool isEmpty() const { return path.isEmpty(); }
    bool isRelative() const { return ! path.startsWithChar ('/'); }

    // As typed, as messages name it (shown: see shownArgument in CommandLineText).
    juce::String getName() const;

    // The text before the last "/" ("/" for a file at the top, "." for a name in the working folder).
    juce::String getFolderName() const;
    juce::String getFileName() const; // the text after it

    // Another file in the same folder, the folder named as this one names it.
    OutputPath withFileName (const juce::String& name) const;

private:
    juce::String path;
};
} // namespace quorvane::tools
