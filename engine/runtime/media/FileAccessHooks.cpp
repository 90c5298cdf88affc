/*
 * Keeps the two test hooks in atomic function pointers. A test stores one with release and the
 * file layer loads it with acquire. With no hook set, accessing calls nothing and placeOf answers
 * unknownPlace.
 */
#include "FileAccessHooks.h"

#include <atomic>

namespace tarvex
{
namespace
{
    std::atomic<FileAccessHook> accessHook { nullptr };
    std::atomic<FilePlaceHook> placeHook { nullptr };
} // namespace

void setFileAccessHookForTests (FileAccessHook hook) noexcept
{
    accessHook.store (hook, std::memory_order_release);
}

void setFilePlaceHookForTests (FilePlaceHook hook) noexcept
{
    placeHook.store (hook, std::memory_order_release);
}

bool FileAccessHooks::areSet() noexcept
{
    return accessHook.load (std::memory_order_acquire) != nullptr || placeHook.load (std::memory_order_acquire) != nullptr;
}

juce::File FileAccessHooks::fileOf (const std::string& path)
{
    const auto text = juce::String::fromUTF8 (path.data(), (int) path.size());
    // A relative path is resolved against the working folder at the time of the call: "ir/a.wav"
    // becomes that folder's child.
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

void FileAccessHooks::accessing (const juce::File& file, FileAccess access)
{
    // Loaded once, so a hook cleared between the check and the call is never called as null.
    if (const auto hook = accessHook.load (std::memory_order_acquire))
        hook (file, access);
}

FileAccessWatch::Place FileAccessHooks::placeOf (const juce::File& file)
{
    const auto hook = placeHook.load (std::memory_order_acquire);
    return hook != nullptr ? hook (file) : FileAccessWatch::unknownPlace;
}
} // namespace tarvex
