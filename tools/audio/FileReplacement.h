#pragma once

#include "FileDescriptorOutputStream.h"
#include "KeptAttributes.h"
#include "OutputTarget.h"

#include <juce_core/juce_core.h>

#include <sys/stat.h>

#include <memory>
#include <optional>

namespace quorvane::tools
{
// A new file written in its target's folder, which takes the target's place (by a rename, at once)
// only when commit() is called: until then any earlier file at the target stays as it was, and a
// replacement never committed is removed. Where the file system allows it, the new file has no name
// until commit(), so that even a killed process leaves nothing behind; elsewhere it has a short
// hidden name, and the next replacement of the same target removes what a killed one left there
// (only such names, only the user's own files). In an append-only folder, where a name once made
// stays, a new target is named only by commit(), and needs a file system with unnamed files. A
// replaced file keeps what writing into it would keep (see KeptAttributes): its permissions,
// extended attributes and file flags, and its owner and group where the user may set them. A
// target that is a symbolic link keeps its link: the file it leads to is replaced, found as
// OutputTarget finds it.
class FileReplacement
{
public:
    enum class Naming
    {
        unnamedWherePossible,
        hidden // for file systems that have no unnamed files, and to try that way anywhere
    };

    // Ready to write, or null with the reason in error. The target must be reachable (see
    // OutputTarget) in a folder that exists and takes new files, its name must fit the file system,
    // an existing target must be a regular file the user may write and replace (neither it nor its
    // folder append-only or immutable, no file mounted there) whose attributes the new file can
    // take, and expectedBytes (when above 0) must fit in the file system's free space and under the
    // process's file-size limit.
    static std::unique_ptr<FileReplacement> create (const OutputPath& target, juce::int64 expectedBytes, juce::String& error,
                                                    Naming naming = Naming::unnamedWherePossible);
    ~FileReplacement();

    FileReplacement (const FileReplacement&) = delete;
    FileReplacement& operator= (const FileReplacement&) = delete;

    const OutputPath& getPath() const { return path; }

    // As the summary names it: as named, with what it has that the file it replaces lacked, where
    // that could not be helped (see KeptAttributes).
    juce::String describe() const;

    bool isUnnamed() const { return hiddenName.empty(); }
    bool replacesAFile() const { return kept.has_value(); } // one was there when it was made

    // Writes into the new file. Flush it and let it go before commit().
    std::unique_ptr<FileDescriptorOutputStream> createStream() const;

    // Puts the new file, on the disk, in the target's place; false with the reason in error.
    bool commit (juce::String& error);

    // How the hidden names of the files written to replace a file of this name begin (the name in
    // its folder, links followed): a digest of it, the same on every run.
    static std::string hiddenNamePrefix (const std::string& fileName);

private:
    FileReplacement (const OutputPath& path, OutputTarget target);

    bool openUnnamed();
    bool openHidden();
    bool link();
    bool takeTargetName();

    const OutputPath path;     // as named
    const OutputTarget target; // links followed
    const int folder;          // the target's
    int fd = -1;
    std::string hiddenName; // empty while the file has no name
    mode_t newFileMode = 0644;              // for a new target
    std::optional<KeptAttributes> kept;     // of an earlier one
    juce::String note;                      // what it has that the earlier one lacked
    bool namedInPlace = false;              // named by a link of its own, in an append-only folder
    bool committed = false;
};
} // namespace quorvane::tools
