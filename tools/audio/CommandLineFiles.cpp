/*
 * Checks an option's value as a file name and, if it passes, hands the value back unchanged. It
 * comes back either as a name to be found later or wrapped as an OutputPath. Both forms share one
 * set of refusals.
 */
#include "CommandLineFiles.h"

#include "CommandLineNumbers.h"

namespace quorvane::tools
{
namespace
{
    // Why value names no file of this kind, or empty when it may.
    juce::String fileNameError (const juce::String& option, const juce::String& value, FileOptionKind kind)
    {
        if (value.isEmpty())
            return optionError (option, value, "a file name: the name is empty");
        if (value == "-")
            return optionError (option, value, "a file name: standard input and output are not read or written (./- names a file called -)");
        // Only a file is refused a trailing slash, so a folder option may be given "out/".
        if (kind == FileOptionKind::file && value.endsWithChar ('/'))
            return optionError (option, value, "a file name, not a folder (it ends in /)");
        return {};
    }
} // namespace

std::optional<juce::String> readFileOption (const juce::String& option, const juce::String& value, juce::String& error, FileOptionKind kind)
{
    error = fileNameError (option, value, kind);
    if (error.isNotEmpty())
        return std::nullopt;
    return value;
}

std::optional<OutputPath> readOutputOption (const juce::String& option, const juce::String& value, juce::String& error)
{
    error = fileNameError (option, value, FileOptionKind::file);
    if (error.isNotEmpty())
        return std::nullopt;
    // An output is always checked as a file, never as a folder.
    return OutputPath (value);
}
} // namespace quorvane::tools
