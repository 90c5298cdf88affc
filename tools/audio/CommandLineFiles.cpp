#include "CommandLineFiles.h"

#include "CommandLineNumbers.h"

namespace quorvane::tools
{
std::optional<juce::File> readFileOption (const juce::String& option, const juce::String& value, juce::String& error, FileOptionKind kind)
{
    if (value == "-")
        error = optionError (option, value, "a file name: standard input and output are not read or written (./- names a file called -)");
    else if (kind == FileOptionKind::file && value.endsWithChar ('/'))
        error = optionError (option, value, "a file name, not a folder (it ends in /)");
    else
        return juce::File::getCurrentWorkingDirectory().getChildFile (value);
    return std::nullopt;
}
} // namespace quorvane::tools
