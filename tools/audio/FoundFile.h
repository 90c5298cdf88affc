#pragma once

#include "ExitCode.h"

#include <juce_core/juce_core.h>

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

namespace quorvane::tools
{
// What a file named on the render hosts' command line may be.
enum class FileOptionKind
{
    file,  // a file: a name ending in "/" names a folder and is refused
    bundle // a plug-in bundle, which is a folder
};

// A file a render reads (an audio file, a document, a plug-in's bundle), found as `cat` finds the
// name the command line gave (its bytes, see CommandLineText): the kernel walks it, links and ".."
// included, a relative one from the working folder itself, never from the folder's name (see
// OutputPath). What was found is held open, so that what is read later is what was found, whatever
// the name leads to by then: a file is opened for reading as it is found, through the folder found
// and the name in it, and kept only if it is the file that the name led to when it was looked at
// (a FIFO or a device is looked at, never opened); it is read through that descriptor (see
// createInputStream), with or without /proc. A bundle's folder is held, and the folder it is in.
class FoundFile
{
public:
    enum class Problem
    {
        none,
        unusable,     // missing, unreadable, or (a file) no regular file
        folderRemoved // in a folder that was removed (a working folder, or one named through /proc)
    };

    FoundFile() = default; // nothing named
    static FoundFile find (const juce::String& name, FileOptionKind kind);

    // A file inside a bundle found, by a name relative to the bundle itself.
    FoundFile findInside (const juce::String& name) const;

    ~FoundFile();
    FoundFile (FoundFile&& other) noexcept;
    FoundFile& operator= (FoundFile&& other) noexcept;
    FoundFile (const FoundFile&) = delete;
    FoundFile& operator= (const FoundFile&) = delete;

    bool isEmpty() const { return name.isEmpty(); }

    // As the command line named it, as messages name it (shown: see shownArgument).
    juce::String getName() const;
    juce::String getFileName() const;

    Problem getProblem() const { return problem; }
    const juce::String& getReason() const { return reason; } // why, as it reads after the name and a colon

    // What the render exits with when it cannot read it: nothing can be found in a removed folder,
    // nor an output made there, so a render from one ends as one whose output cannot be written.
    ExitCode failureCode() const { return problem == Problem::folderRemoved ? outputNotWritten : unusableInput; }

    // The file found, read from its start through a descriptor of its own; null for a bundle, or
    // nothing found.
    std::unique_ptr<juce::InputStream> createInputStream() const;

    // What is held: the file opened for reading, or the bundle's folder (as a path only); owned here.
    int getDescriptor() const { return held; }

    // A path to what was found, for a framework that takes only paths: /proc's entry for the folder
    // it was found in, and its name there; without /proc, the name as given when it is absolute.
    // Empty, with the reason in why, when there is none (a relative name without /proc, or one the
    // framework cannot take).
    juce::String getPath (juce::String& why) const;

    // Its status (links followed) when found: its identity, to tell it from an output.
    const std::optional<struct stat>& getStatus() const { return status; }

private:
    static FoundFile find (int from, const juce::String& name, FileOptionKind kind);
    void close();

    juce::String name;
    Problem problem = Problem::none;
    juce::String reason;
    int folder = -1;    // the folder it was found in
    int held = -1;      // the file opened for reading, or the bundle's folder
    std::string inside; // its name in the folder
    bool relative = false;
    std::optional<struct stat> status;
};
} // namespace quorvane::tools
