#pragma once

#include "SampleEntry.h"

#include <functional>
#include <memory>

namespace tarvex::SampleFileManager
{
// Where the names a cache is asked for are found: rooted paths as they are (else in the search
// folders), other names in the archive.
struct SampleFileSources
{
    juce::StringArray searchFolders;
    std::shared_ptr<juce::ZipFile> archive;
};

// What the loader does with one entry's file: examine it (its header and properties: queued, or
// why it fails) or decode it (loaded, or why it fails). It touches the entry, the file and the
// formats it runs with, nothing else, so that a worker left behind in a read of the file keeps
// nothing else alive. Every access of the file is timed on the entry's watch.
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

    // Whatever the work throws fails the entry: out of memory when an allocation failed, otherwise
    // unreadable. A decode stops early, leaving the entry queued, once shouldStop() or once the
    // entry is no longer queued.
    void run (juce::AudioFormatManager& formats, const std::function<bool()>& shouldStop) const;
};
} // namespace tarvex::SampleFileManager
