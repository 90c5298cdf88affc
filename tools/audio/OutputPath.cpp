/*
 * Keeps an output's name as typed text and splits it at its last slash, never resolving it against
 * the working folder.
 */
#include "OutputPath.h"

#include "CommandLineText.h"

namespace quorvane::tools
{
OutputPath::OutputPath (const juce::String& name) : path (name)
{
}

juce::String OutputPath::getName() const
{
    return shownArgument (path);
}

juce::String OutputPath::getFolderName() const
{
    const auto slash = path.lastIndexOfChar ('/');
    return slash < 0 ? juce::String (".") : slash == 0 ? juce::String ("/") : path.substring (0, slash);
}

juce::String OutputPath::getFileName() const
{
    return path.fromLastOccurrenceOf ("/", false, false);
}

OutputPath OutputPath::withFileName (const juce::String& name) const
{
    // With no slash the kept prefix is empty, so "mix.wav" becomes just name, while "out/mix.wav"
    // becomes "out/" followed by name.
    return OutputPath (path.substring (0, path.lastIndexOfChar ('/') + 1) + name);
}
} // namespace quorvane::tools
