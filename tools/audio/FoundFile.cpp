#include "FoundFile.h"

#include "PathWalk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace quorvane::tools
{
FoundFile FoundFile::find (const juce::String& givenName, FileOptionKind kind)
{
    FoundFile found;
    found.name = givenName;
    auto text = givenName;
    while (kind == FileOptionKind::bundle && text.length() > 1 && text.endsWithChar ('/'))
        text = text.dropLastCharacters (1); // a bundle is a folder: "Quorvane.vst3/" names it as "Quorvane.vst3" does
    const auto slash = text.lastIndexOfChar ('/');
    const auto folderText = slash < 0 ? juce::String (".") : slash == 0 ? juce::String ("/") : text.substring (0, slash);
    const auto inside = text.substring (slash + 1);
    found.inside = inside.isEmpty() ? std::string (".") : inside.toStdString();

    const auto fail = [&found] (Problem problem, const juce::String& reason)
    {
        found.close();
        found.problem = problem;
        found.reason = reason;
        return std::move (found);
    };

    // The folder the name is in, found by the kernel: a relative one from the working folder (AT_FDCWD).
    found.folder = ::openat (AT_FDCWD, folderText.toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    auto error = found.folder < 0 ? errno : 0;
    struct stat status {};
    if (error == 0 && kind == FileOptionKind::file)
    {
        // Opened as a path only: a FIFO or a device is looked at, not opened (which would wait, or act).
        found.file = ::openat (found.folder, found.inside.c_str(), O_PATH | O_CLOEXEC);
        error = found.file < 0 || ::fstat (found.file, &status) != 0 ? errno : 0;
    }
    else if (error == 0 && ::fstatat (found.folder, found.inside.c_str(), &status, 0) != 0)
    {
        error = errno;
    }

    // A removed folder holds nothing: only the kernel's word tells it from a name that is missing.
    if (error == ENOENT && (found.folder >= 0 || ! givenName.startsWithChar ('/'))
        && PathWalk::isRemoved (found.folder >= 0 ? found.folder : AT_FDCWD))
        return fail (Problem::folderRemoved, (folderText == "." || found.folder < 0 ? juce::String ("the working folder") : "its folder " + folderText)
                                                 + " was removed: nothing can be found in it");
    if (error != 0)
        return fail (Problem::unusable, std::strerror (error));
    if (kind == FileOptionKind::file && ! S_ISREG (status.st_mode))
        return fail (Problem::unusable, "not a regular file (a folder, FIFO or device)");
    found.status = status;
    if (kind == FileOptionKind::file)
        ::close (std::exchange (found.folder, -1)); // what was found is held
    return found;
}

FoundFile::~FoundFile()
{
    close();
}

FoundFile::FoundFile (FoundFile&& other) noexcept
    : name (std::move (other.name)), problem (other.problem), reason (std::move (other.reason)), folder (std::exchange (other.folder, -1)),
      file (std::exchange (other.file, -1)), inside (std::move (other.inside)), status (other.status)
{
}

FoundFile& FoundFile::operator= (FoundFile&& other) noexcept
{
    if (this != &other)
    {
        close();
        name = std::move (other.name);
        problem = other.problem;
        reason = std::move (other.reason);
        folder = std::exchange (other.folder, -1);
        file = std::exchange (other.file, -1);
        inside = std::move (other.inside);
        status = other.status;
    }
    return *this;
}

void FoundFile::close()
{
    for (auto* descriptor : { &folder, &file })
        if (*descriptor >= 0)
            ::close (std::exchange (*descriptor, -1));
}

juce::File FoundFile::getPath() const
{
    const juce::String entry ("/proc/self/fd/");
    if (file >= 0)
        return juce::File (entry + juce::String (file));
    if (folder >= 0)
        return juce::File (entry + juce::String (folder) + "/" + juce::String::fromUTF8 (inside.c_str()));
    return {};
}
} // namespace quorvane::tools
