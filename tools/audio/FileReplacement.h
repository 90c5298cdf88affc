#pragma once

#include "FileDescriptorOutputStream.h"

#include <juce_core/juce_core.h>

#include <sys/stat.h>

#include <memory>
#include <optional>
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

// A new file written in its target's folder, which takes the target's place (by a rename, at once)
// only when commit() is called: until then any earlier file at the target stays as it was, and a
// replacement never committed is removed. Where the file system allows it, the new file has no name
// until commit(), so that even a killed process leaves nothing behind; elsewhere it has a short
// hidden name, and the next replacement of the same target removes what a killed one left there.
// A replaced file keeps its permissions, and its owner and group where the user may set them. A
// target that is a symbolic link keeps its link: the file it points to is replaced.
class FileReplacement
{
public:
    enum class Naming
    {
        unnamedWherePossible,
        hidden // for file systems that have no unnamed files, and to try that way anywhere
    };

    // Ready to write, or null with the reason in error. The target's folder must exist and take new
    // files, its name must fit the file system, an existing target must be one the user may write
    // and replace, and expectedBytes (when above 0) must fit in the file system's free space.
    static std::unique_ptr<FileReplacement> create (const juce::File& target, juce::int64 expectedBytes, juce::String& error,
                                                    Naming naming = Naming::unnamedWherePossible);
    ~FileReplacement();

    FileReplacement (const FileReplacement&) = delete;
    FileReplacement& operator= (const FileReplacement&) = delete;

    const juce::File& getTarget() const { return target; }
    bool isUnnamed() const { return hiddenName.empty(); }

    // Writes into the new file. Flush it and let it go before commit().
    std::unique_ptr<FileDescriptorOutputStream> createStream() const;

    // Puts the new file, on the disk, in the target's place; false with the reason in error.
    bool commit (juce::String& error);

    // How the hidden names of the files written to replace target begin (links followed): a
    // digest of its name, the same on every run.
    static std::string hiddenNamePrefix (const juce::File& target);

private:
    FileReplacement (const juce::File& target, int folder);

    bool openUnnamed();
    bool openHidden();
    bool link();
    void keepEarlierOwnerAndMode() const;

    const juce::File target; // links followed
    const std::string targetName;
    const int folder;
    int fd = -1;
    std::string hiddenName; // empty while the file has no name
    std::optional<struct stat> earlier;
    mode_t newFileMode = 0644;
    bool committed = false;
};
} // namespace quorvane::tools
