#include "PathWalk.h"

#include "CommandLineText.h"
#include "ProcEntry.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

namespace quorvane::tools
{
namespace
{
    // The names text is made of, last first, as a stack of what is still to open; "" and "." name
    // the folder they are in and are left out.
    void pushNames (std::vector<std::string>& pending, const std::string& text)
    {
        for (auto end = text.size(); end > 0;)
        {
            const auto slash = text.rfind ('/', end - 1);
            const auto begin = slash == std::string::npos ? 0 : slash + 1;
            if (const auto name = text.substr (begin, end - begin); ! name.empty() && name != ".")
                pending.push_back (name);
            end = slash == std::string::npos ? 0 : slash;
        }
    }

    int openRoot() { return ::open ("/", O_PATH | O_DIRECTORY | O_CLOEXEC); }
} // namespace

bool PathWalk::mayFollow (const struct stat& linkFolder, const struct stat& link)
{
    const auto shared = (linkFolder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return ! shared || link.st_uid == ::geteuid() || link.st_uid == linkFolder.st_uid;
}

juce::String PathWalk::nameOf (int descriptor, const juce::String& otherwise)
{
    const auto entry = procEntry (descriptor);
    char text[PATH_MAX];
    const auto length = entry ? ::readlink (entry->c_str(), text, sizeof (text) - 1) : -1;
    if (length <= 0 || (size_t) length >= sizeof (text) - 1)
        return otherwise;
    text[length] = '\0';
    return argumentText (text);
}

bool PathWalk::isOnProc (int folder)
{
    struct statfs system {};
    return ::fstatfs (folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

bool PathWalk::isRemoved (int folder)
{
    const auto listing = ::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return false;
    // Asked of the kernel itself: the C library's readdir() takes this answer for an empty folder.
    alignas (dirent64) char entries[1024];
    const auto listed = ::getdents64 (listing, entries, sizeof (entries));
    const auto error = errno;
    ::close (listing);
    return listed < 0 && error == ENOENT;
}

int PathWalk::fail (int error)
{
    failure.error = error;
    return -1;
}

int PathWalk::openFolder (int from, const std::string& text)
{
    failure = {};
    if (text.size() >= PATH_MAX)
        return fail (ENAMETOOLONG); // as the kernel takes no longer name
    auto current = text.starts_with ('/') ? openRoot() : ::openat (from, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (current < 0)
        return fail (errno);
    std::vector<std::string> pending;
    pushNames (pending, text);

    const auto moveTo = [&current] (int next) { ::close (std::exchange (current, next)); };
    const auto stop = [&] (int error)
    {
        ::close (current);
        return fail (error);
    };

    while (! pending.empty())
    {
        const auto name = std::move (pending.back());
        pending.pop_back();

        // A folder, as most names on the way are (".." is the parent of the folder reached).
        if (const auto next = ::openat (current, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); next >= 0)
        {
            moveTo (next);
            continue;
        }
        if (errno != ENOTDIR)
            return stop (errno);

        // A link, or something that is no folder. The link is opened itself, so that its owner and
        // its text are of the same link, whatever replaces it meanwhile.
        const auto link = ::openat (current, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (link < 0)
            return stop (errno);
        struct stat linkStatus {}, folderStatus {};
        char linked[PATH_MAX];
        ssize_t length = 0;
        auto byKernel = false;
        auto error = 0;
        if (::fstat (link, &linkStatus) != 0 || ::fstat (current, &folderStatus) != 0)
            error = errno;
        else if (! S_ISLNK (linkStatus.st_mode))
            error = ENOTDIR;
        else if (! countLink())
            error = ELOOP;
        else if (! mayFollow (folderStatus, linkStatus))
        {
            failure.refusedIn = nameOf (current, "a folder on its way");
            failure.refusedLink = failure.refusedIn.trimCharactersAtEnd ("/") + "/" + juce::String (name);
            error = EACCES;
        }
        else if (isOnProc (current))
            byKernel = true;
        else if ((length = ::readlinkat (link, "", linked, sizeof (linked))) <= 0 || (size_t) length >= sizeof (linked))
            error = length == 0 ? ENOENT : length < 0 ? errno : ENAMETOOLONG;
        ::close (link);
        if (error != 0)
            return stop (error);

        if (byKernel)
        {
            // /proc's links lead to open files and folders by the kernel's own means, not by their
            // text (a process's working folder, its root): the kernel follows them.
            const auto next = ::openat (current, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (next < 0)
                return stop (errno);
            moveTo (next);
            continue;
        }
        const std::string linkText (linked, (size_t) length);
        if (linkText.starts_with ('/'))
        {
            const auto root = openRoot();
            if (root < 0)
                return stop (errno);
            moveTo (root);
        }
        pushNames (pending, linkText);
    }
    return current;
}
} // namespace quorvane::tools
