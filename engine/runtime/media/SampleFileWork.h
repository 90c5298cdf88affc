#pragma once

#include "FilePathWalk.h"
#include "SampleEntry.h"

#include <functional>
#include <memory>

namespace tarvex::SampleFileManager
{
// Where the names a cache is asked for are found: rooted paths on the file system (else in the
// search folders), other names in the archive. Every rooted name is walked as the kernel walks it
// (see FilePathWalk), its text never tidied: an absolute name (one starting with "/", or "~" for
// a home folder, which is put in) from the root; any other rooted name (one starting with a
// backslash, or whose second character is a colon, as `\\in.wav` and `C:in.wav`, which are no
// absolute paths here) as it is from the working folder itself, as the kernel finds a relative
// name, never from the text of the folder's name. A name that is not rooted (`kick.wav`) is
// looked for in the archive only.
struct SampleFileSources
{
    juce::StringArray searchFolders;
    std::shared_ptr<juce::ZipFile> archive;
};

// What the loader does with one entry's file: examine it (its header and properties: queued, or
// why it fails) or decode it (loaded, or why it fails). It touches the entry, the file and the
// formats it runs with, nothing else, so that a worker left behind in a read of the file keeps
// nothing else alive. Every access of the file is timed on the entry's watch, with the file system
// it touches. A look at a file read before (made for a new ask) is done with once its examination
// opens the very file that was read, unchanged: the earlier entry answers (see SampleEntry).
struct SampleFileWork
{
    enum class Kind
    {
        examine,
        decode
    };

    SampleEntry::Ptr entry;
    Kind kind = Kind::examine;
    SampleFileSources sources;

    // File systems where the loader has a worker stalled: the work touches none of them, but
    // leaves the entry as it was, its place set to the first it would have touched.
    FileSystemPlaces avoid;

    // Whatever the work throws fails the entry: out of memory when an allocation failed, otherwise
    // unreadable. A decode stops early, leaving the entry queued, once shouldStop() or once the
    // entry is no longer queued.
    void run (juce::AudioFormatManager& formats, const std::function<bool()>& shouldStop) const;
};
} // namespace tarvex::SampleFileManager
