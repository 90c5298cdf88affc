#pragma once

#include "ExitCode.h"

#include <juce_core/juce_core.h>

#include <sys/stat.h>

#include <optional>

namespace quorvane::tools
{
// What a file named on the render hosts' command line may be.
enum class FileOptionKind
{
    file,  // a file: a name ending in "/" names a folder and is refused
    bundle // a plug-in bundle, which is a folder
};

// A file a render reads (an audio file, a document, a plug-in's bundle), found as `cat` finds the
// name the command line gave: the kernel walks it, links and ".." included, a relative one from
// the working folder itself, never from the folder's name (see OutputPath). What was found is held
// open, so that what is read later is what was found, whatever the name leads to by then; the
// framework's readers, which take paths, reach it through /proc's entry for its descriptor, which
// the kernel follows to the file itself, not by any text. A bundle's folder is held, and the
// bundle named in it, so that the framework finds the module inside as it finds it in any bundle.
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

    ~FoundFile();
    FoundFile (FoundFile&& other) noexcept;
    FoundFile& operator= (FoundFile&& other) noexcept;
    FoundFile (const FoundFile&) = delete;
    FoundFile& operator= (const FoundFile&) = delete;

    bool isEmpty() const { return name.isEmpty(); }

    // As the command line named it, as messages name it.
    const juce::String& getName() const { return name; }
    juce::String getFileName() const { return name.trimCharactersAtEnd ("/").fromLastOccurrenceOf ("/", false, false); }

    Problem getProblem() const { return problem; }
    const juce::String& getReason() const { return reason; } // why, as it reads after the name and a colon

    // What the render exits with when it cannot read it: nothing can be found in a removed folder,
    // nor an output made there, so a render from one ends as one whose output cannot be written.
    ExitCode failureCode() const { return problem == Problem::folderRemoved ? outputNotWritten : unusableInput; }

    // What was found, for the framework: /proc/self/fd/<file>, or for a bundle
    // /proc/self/fd/<its folder>/<its name>.
    juce::File getPath() const;

    // Its status (links followed) when found: its identity, to tell it from an output.
    const std::optional<struct stat>& getStatus() const { return status; }

private:
    void close();

    juce::String name;
    Problem problem = Problem::none;
    juce::String reason;
    int folder = -1;    // held for a bundle
    int file = -1;      // held for a file
    std::string inside; // the name in the folder
    std::optional<struct stat> status;
};
} // namespace quorvane::tools
