#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quorvane::tools
{
// A file a render reads, and what it reads it as ("the input", "the document").
struct FileRead
{
    juce::File file;
    const char* role;
};

// Why target may not be written as a render's output, or empty when it may: it must be a regular
// file (or not exist yet) and none of the files the render reads, compared by identity (device and
// inode), so that another path to the same file is caught too.
juce::String outputTargetError (const juce::File& target, const std::vector<FileRead>& filesRead);

// A new file written beside its target, which takes the target's place (by a rename, at once) only
// when commit() is called: until then any earlier file at the target stays as it was, and a
// replacement never committed is removed. A target that is a symbolic link keeps its link: the
// file it points to is replaced.
class FileReplacement
{
public:
    explicit FileReplacement (const juce::File& target);

    // Where to write the new file.
    const juce::File& getFile() const { return temporary.getFile(); }
    const juce::File& getTarget() const { return target; }

    // Puts the new file in the target's place; false with the reason in error.
    bool commit (juce::String& error);

private:
    const juce::File target;
    juce::TemporaryFile temporary;
};
} // namespace quorvane::tools
