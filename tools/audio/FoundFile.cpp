/*
 * Resolves a name given on the command line to a regular file or a bundle folder, held by
 * descriptor, so that later reads reach the very file that was looked at. find splits the name
 * into its folder and last part and opens the folder as a path only. It then looks at the last
 * part without opening it. A regular file is next opened for reading and checked against what was
 * looked at, while a bundle keeps its path-only descriptor so that findInside can resolve names
 * from it. Failures come back as a FoundFile carrying a problem and a reason, and its descriptors
 * close with it.
 */
#include "FoundFile.h"

#include "CommandLineText.h"
#include "FileDescriptorInputStream.h"
#include "PathWalk.h"
#include "ProcEntry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace quorvane::tools
{
FoundFile FoundFile::find (const juce::String& givenName, FileOptionKind kind)
{
    return find (AT_FDCWD, givenName, kind);
}

FoundFile FoundFile::findInside (const juce::String& insideName) const
{
    // Needs a FoundFile that find returned for a bundle: held is then that folder's path-only
    // descriptor, and insideName is resolved from it.
    jassert (held >= 0 && status && S_ISDIR (status->st_mode)); // a bundle found
    auto found = find (held, insideName, FileOptionKind::file);
    // The shown name joins the two parts, e.g. "Quorvane.vst3/" and "Contents" give
    // "Quorvane.vst3/Contents".
    found.name = name.trimCharactersAtEnd ("/") + "/" + insideName;
    return found;
}

FoundFile FoundFile::find (int from, const juce::String& givenName, FileOptionKind kind)
{
    FoundFile found;
    found.name = givenName;
    found.relative = ! givenName.startsWithChar ('/');
    auto text = argumentBytes (givenName);
    // The size check keeps a lone "/", so the root stays nameable.
    while (kind == FileOptionKind::bundle && text.size() > 1 && text.back() == '/')
        text.pop_back(); // a bundle is a folder: "Quorvane.vst3/" names it as "Quorvane.vst3" does
    const auto slash = text.rfind ('/');
    // Worked cases: "a/b.wav" gives folder "a" and "b.wav"; "/x" gives "/" and "x"; "x" gives "."
    // and "x"; "dir/" gives "dir" and an empty part, read as ".".
    const auto folderText = slash == std::string::npos ? std::string (".") : slash == 0 ? std::string ("/") : text.substr (0, slash);
    auto inside = slash == std::string::npos ? text : text.substr (slash + 1);
    found.inside = inside.empty() ? std::string (".") : std::move (inside);

    // Closing here means a failed FoundFile holds no descriptor, whatever step failed.
    const auto fail = [&found] (Problem problem, const juce::String& reason)
    {
        found.close();
        found.problem = problem;
        found.reason = reason;
        return std::move (found);
    };

    // The folder the name is in, found by the kernel: a relative one from the working folder (AT_FDCWD).
    found.folder = ::openat (from, folderText.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // errno is taken at once, before later calls can overwrite it.
    auto error = found.folder < 0 ? errno : 0;
    struct stat status {};
    if (error == 0)
    {
        // Looked at first, as a path only: a FIFO or a device is not opened (which would wait, or act).
        const auto look = ::openat (found.folder, found.inside.c_str(), O_PATH | O_CLOEXEC | (kind == FileOptionKind::bundle ? O_DIRECTORY : 0));
        error = look < 0 || ::fstat (look, &status) != 0 ? errno : 0;
        if (look >= 0 && kind == FileOptionKind::bundle)
            found.held = look;
        else if (look >= 0)
            ::close (look);
    }

    // A removed folder holds nothing: only the kernel's word tells it from a name that is missing.
    if (error == ENOENT && (found.folder >= 0 || found.relative) && PathWalk::isRemoved (found.folder >= 0 ? found.folder : from))
        return fail (Problem::folderRemoved, (folderText == "." || found.folder < 0 ? juce::String ("the working folder")
                                                                                     : "its folder " + shownArgument (argumentText (folderText.c_str())))
                                                 + " was removed: nothing can be found in it");
    if (error != 0)
        return fail (Problem::unusable, std::strerror (error));
    if (kind == FileOptionKind::file)
    {
        if (! S_ISREG (status.st_mode))
            return fail (Problem::unusable, "not a regular file (a folder, FIFO or device)");

        // Opened by its name in the folder found, and kept only as the file looked at.
        found.held = ::openat (found.folder, found.inside.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat opened {};
        if (found.held < 0 || ::fstat (found.held, &opened) != 0)
            return fail (Problem::unusable, std::strerror (errno));
        // The device and inode are compared so that a rename between the look and the open is
        // caught, not read as the file looked at.
        if (opened.st_dev != status.st_dev || opened.st_ino != status.st_ino)
            return fail (Problem::unusable, "another file took its name while it was opened");
    }
    found.status = status;
    return found;
}

FoundFile::~FoundFile()
{
    close();
}

// The other object's descriptors become -1, so each descriptor is closed by one object alone.
FoundFile::FoundFile (FoundFile&& other) noexcept
    : name (std::move (other.name)), problem (other.problem), reason (std::move (other.reason)), folder (std::exchange (other.folder, -1)),
      held (std::exchange (other.held, -1)), inside (std::move (other.inside)), relative (other.relative), status (other.status)
{
}

FoundFile& FoundFile::operator= (FoundFile&& other) noexcept
{
    // Without this guard, close() would shut the descriptors that are about to be taken from the
    // same object.
    if (this != &other)
    {
        close();
        name = std::move (other.name);
        problem = other.problem;
        reason = std::move (other.reason);
        folder = std::exchange (other.folder, -1);
        held = std::exchange (other.held, -1);
        inside = std::move (other.inside);
        relative = other.relative;
        status = other.status;
    }
    return *this;
}

void FoundFile::close()
{
    // Each descriptor is set to -1 as it closes, so a second call, as from the destructor after
    // fail, closes nothing twice.
    for (auto* descriptor : { &folder, &held })
        if (*descriptor >= 0)
            ::close (std::exchange (*descriptor, -1));
}

juce::String FoundFile::getName() const
{
    return shownArgument (name);
}

juce::String FoundFile::getFileName() const
{
    // For "a/b/" the trailing slash goes first, giving "b".
    return getName().trimCharactersAtEnd ("/").fromLastOccurrenceOf ("/", false, false);
}

std::unique_ptr<juce::InputStream> FoundFile::createInputStream() const
{
    // Only a regular file's held was opened for reading; a bundle's is a path-only descriptor.
    if (held < 0 || ! status || ! S_ISREG (status->st_mode))
        return nullptr;
    return FileDescriptorInputStream::open (held);
}

juce::String FoundFile::getPath (juce::String& why) const
{
    why = {};
    if (folder < 0)
        return {};
    const auto insideText = argumentText (inside.c_str());
    // Through the folder's /proc entry the path reaches the folder that was found, even if it was
    // renamed since; without /proc only an absolute name, as given, can stand in.
    if (const auto entry = procEntry (folder))
    {
        if (! holdsBytesThatAreNotText (insideText))
            return juce::String (*entry) + "/" + insideText;
    }
    else if (relative)
    {
        why = "a relative name needs the kernel's /proc (its /proc/self/fd leads to the folder found), and /proc here is not it: "
              "name it by its absolute path";
        return {};
    }
    else if (! holdsBytesThatAreNotText (name))
    {
        return name;
    }
    // Reached when the part inside, or the whole given name, holds bytes that are not text.
    why = "its name holds bytes that are not UTF-8, which the framework cannot take";
    return {};
}
} // namespace quorvane::tools
