#pragma once

#include "FileAccessHooks.h"
#include "FilePathWalk.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace tarvex
{
// Whether file names a regular file (links followed). Looks at the file without opening it, so a
// FIFO, a device, a socket or a directory is told apart without side effects.
bool isRegularFile (const juce::File& file);

// Opens file for reading only when it is a regular file; null otherwise or when it does not open.
// Opening for reading would block on a FIFO until a writer comes, and may act on a device: such
// files are refused from their status before any open, and the open itself never waits, and what
// it opened is checked again, so a path replaced between the check and the open is refused too.
// openError tells a regular file that would not open (the system's error number, as for a file
// the user may not read) from one that is missing or no regular file (0). Every access of the file
// (the look at its status, the open, each read and seek of the stream, its close) is timed on the
// calling thread's FileAccessWatch, if it has one, which also keeps why a read or seek failed; a
// stream whose read failed reads nothing more and is exhausted.
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file, int& openError);
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file);

// Which file was read, as far as its reader can tell whether it has changed since: a file put in
// its place is another inode, and one written over has another size, modification time or change
// time (the last also when the writer set the modification time back, as `cp -p` and `rsync -t`
// do, which no process can do to the change time).
struct FileIdentity
{
    juce::uint64 device = 0, inode = 0;
    juce::int64 size = -1; // -1: no file
    juce::int64 modifiedSeconds = 0, modifiedNanoseconds = 0;
    juce::int64 changedSeconds = 0, changedNanoseconds = 0;

    bool isKnown() const noexcept { return size >= 0; }
    bool operator== (const FileIdentity&) const = default;
};

// What openRegularFileAt found.
struct OpenedFile
{
    std::unique_ptr<juce::InputStream> stream; // null: no regular file was opened
    int openError = 0;                         // a regular file that would not open: why
    int wayError = 0;                          // a name that may not be followed to a file: why (EACCES, ELOOP)
    FileIdentity identity;                     // of the file opened
    FileAccessWatch::Place place = FileAccessWatch::unknownPlace; // where it lies, or where the walk stopped
    bool stopped = false;                      // before a place to avoid: nothing was looked at there
};

// As openRegularFile, but the file is found by walking path (see FilePathWalk: an absolute one from
// the root, any other from the working folder itself), stopping before any access of a file system
// of avoid, and opened from the folder the walk found it in, its identity checked against what the
// walk found. The stream's accesses are timed with the place the file lies on.
OpenedFile openRegularFileAt (const std::string& path, const FileSystemPlaces& avoid = {});
} // namespace tarvex
