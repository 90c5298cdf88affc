#pragma once

#include "FileAccessWatch.h"

#include <juce_core/juce_core.h>

namespace tarvex
{
// For tests: called on the reading thread with the file before the file layer looks up its last
// name to open it, and before each read of a stream it opened. A test stands in for a file system
// that stops answering by not returning from it until the test lets it. Null (the default) for none.
enum class FileAccess
{
    open,
    read
};
using FileAccessHook = void (*) (const juce::File&, FileAccess);
void setFileAccessHookForTests (FileAccessHook hook) noexcept;

// For tests: the file system a folder or file stands on, in place of the one it lies on (0 where
// it lies), so that a folder of the tests' own stands for a share mounted there. Null (the
// default) for none.
using FilePlaceHook = FileAccessWatch::Place (*) (const juce::File&);
void setFilePlaceHookForTests (FilePlaceHook hook) noexcept;

// The file layer's side of the hooks.
namespace FileAccessHooks
{
    // Whether either hook is set: the files are only named for them then.
    bool areSet() noexcept;

    // The file a path stands for, as the hooks are told it: a relative one from the working folder.
    juce::File fileOf (const std::string& path);

    void accessing (const juce::File& file, FileAccess access);

    // The place the place hook puts the file on; unknownPlace where it lies.
    FileAccessWatch::Place placeOf (const juce::File& file);
} // namespace FileAccessHooks
} // namespace tarvex
