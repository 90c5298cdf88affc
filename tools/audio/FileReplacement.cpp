#include "FileReplacement.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace quorvane::tools
{
namespace
{
    std::optional<struct stat> statusOf (const juce::File& file)
    {
        struct stat status {};
        if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
            return std::nullopt;
        return status;
    }

    juce::String kindOf (mode_t mode)
    {
        if (S_ISDIR (mode)) return "a directory";
        if (S_ISCHR (mode) || S_ISBLK (mode)) return "a device";
        if (S_ISFIFO (mode)) return "a FIFO";
        if (S_ISSOCK (mode)) return "a socket";
        return "not a regular file";
    }

    // Where the file is written: a symbolic link's final target, so that the link stays.
    juce::File resolved (const juce::File& target)
    {
        auto file = target;
        for (int hops = 0; file.isSymbolicLink() && hops < 40; ++hops)
            file = file.getLinkedTarget();
        return file;
    }
} // namespace

juce::String outputTargetError (const juce::File& target, const std::vector<FileRead>& filesRead)
{
    const auto status = statusOf (target);
    if (! status)
        return {}; // a new file: its folder is tried when it is written

    if (! S_ISREG (status->st_mode))
        return target.getFullPathName() + " is " + kindOf (status->st_mode) + ": the output must be a regular file";

    for (const auto& [file, role] : filesRead)
        if (const auto read = statusOf (file); read && read->st_dev == status->st_dev && read->st_ino == status->st_ino)
            return target.getFullPathName() + " is " + role + " (" + file.getFullPathName() + "): the render would replace what it reads";
    return {};
}

FileReplacement::FileReplacement (const juce::File& requested)
    : target (resolved (requested)), temporary (target, juce::TemporaryFile::useHiddenFile)
{
}

bool FileReplacement::commit (juce::String& error)
{
    if (std::rename (getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;
    error = std::strerror (errno);
    return false;
}
} // namespace quorvane::tools
