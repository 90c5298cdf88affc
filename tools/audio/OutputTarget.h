#pragma once

#include "FoundFile.h"
#include "OutputPath.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvane::tools
{
// The folder and the name in it that a write to an OutputPath reaches: the file that `cp` or shell
// redirection would write. The path is walked as the kernel walks it, ".." included, a relative
// one from the working folder itself (see OutputPath), but one name at a time through descriptors
// (see PathWalk), so that every link met on the way, in the folders as in the last place, is
// followed only as the kernel's rule for shared folders (fs.protected_symlinks) allows, whatever
// the machine's setting. A link in the last place is read relative to its own folder and followed
// link by link, never by joining texts.
class OutputTarget
{
public:
    // What keeps a render from writing there.
    enum class Problem
    {
        none,
        notAFile,   // not a file a render may write: a directory, device or FIFO, a loop of links,
                    // a file named through /proc, the tool's own standard output or error
        unreachable // a missing or closed folder, a link the user may not follow, an unreadable
                    // link (a removed folder is told by the kernel when a file is made there)
    };

    static OutputTarget find (const OutputPath& path);

    ~OutputTarget();
    OutputTarget (OutputTarget&& other) noexcept;
    OutputTarget& operator= (OutputTarget&&) = delete;
    OutputTarget (const OutputTarget&) = delete;
    OutputTarget& operator= (const OutputTarget&) = delete;

    Problem getProblem() const { return problem; }

    // Why, as it reads after the output's name and a colon ("it is a directory: ...").
    const juce::String& getReason() const { return reason; }

    // The folder, opened as a path only (O_PATH), owned here; as messages name it ("its folder
    // out", "the working folder").
    int getFolder() const { return folder; }
    juce::String describeFolder() const;

    // The name in the folder, and the status of what is there now (no link: links are followed).
    const std::string& getName() const { return name; }
    const std::optional<struct stat>& getExisting() const { return existing; }

private:
    OutputTarget() = default;

    Problem problem = Problem::none;
    juce::String reason;
    int folder = -1;
    juce::String folderName;
    std::string name;
    std::optional<struct stat> existing;
};

// A file a render reads (null, or found empty, for none), and what it reads it as ("the input",
// "the document"); or a folder whose files it reads (a plug-in's bundle).
struct FileRead
{
    const FoundFile* file;
    const char* role;
};

// Why output may not be written as a render's output (a bad command line), or empty when it may,
// as far as can be told before writing: it must be a regular file (or not exist yet), reached
// through no loop of links and not through /proc, and none of the files the render reads, nor where
// the tool's own output goes, compared by identity (device and inode) with what was found, so that
// another path to the same file is caught too, nor in a folder read (however deep).
juce::String outputTargetError (const OutputPath& output, const std::vector<FileRead>& filesRead);
} // namespace quorvane::tools
