/*
 * Finds the folder and name that a write to an output name reaches, and judges whether a render
 * may write there. find holds an O_PATH descriptor for one folder at a time and looks at the last
 * name without following it. A link there is read and split into folder text and name, and the
 * loop starts again from the link's own folder with the same link count. outputTargetError runs
 * find, then compares the result with the files a render reads, by identity and by walking ".."
 * upward.
 */
#include "OutputTarget.h"

#include "CommandLineText.h"
#include "PathWalk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace quorvane::tools
{
namespace
{
    juce::String errorText (int errorNumber) { return std::strerror (errorNumber); }

    // Device and inode together, so two paths to one file compare equal whatever their text.
    bool sameFile (const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

    juce::String kindOf (mode_t mode)
    {
        if (S_ISDIR (mode)) return "a directory";
        if (S_ISCHR (mode) || S_ISBLK (mode)) return "a device";
        if (S_ISFIFO (mode)) return "a FIFO";
        if (S_ISSOCK (mode)) return "a socket";
        return "not a regular file";
    }

    // Why a file that is there may not be a render's output, or nothing when it may be.
    std::optional<juce::String> whyNotAnOutput (const struct stat& file)
    {
        if (! S_ISREG (file.st_mode))
            return "it is " + kindOf (file.st_mode) + ": the output must be a regular file";
        // Replaced, it would take what the tool prints with it (the summary, or its messages).
        for (const auto& [stream, what] : { std::pair (STDOUT_FILENO, "output"), std::pair (STDERR_FILENO, "error") })
            if (struct stat status {}; ::fstat (stream, &status) == 0 && sameFile (status, file))
                return juce::String ("it is where this tool's standard ") + what + " goes: it would be replaced, and what the tool prints lost";
        return std::nullopt;
    }

    // Whether folder is the folder whose status is given, or inside it: its parents are walked up
    // by "..", as the kernel finds them, to the root.
    bool isWithin (int folder, const struct stat& outer)
    {
        // "." is opened anew so that the walk owns every descriptor it closes, and the caller's
        // folder stays open.
        auto current = ::openat (folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat status {};
        while (current >= 0 && ::fstat (current, &status) == 0)
        {
            if (sameFile (status, outer))
            {
                ::close (current);
                return true;
            }
            // At the root ".." leads back to the same folder, which ends the walk; a parent that
            // cannot be opened or looked at ends it too, answering false.
            const auto parent = ::openat (current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            struct stat parentStatus {};
            const auto atRoot = parent < 0 || ::fstat (parent, &parentStatus) != 0 || sameFile (parentStatus, status);
            ::close (std::exchange (current, parent));
            // current already holds the parent here, so after a break it is the root's descriptor,
            // which is closed below.
            if (atRoot)
                break;
        }
        if (current >= 0)
            ::close (current);
        return false;
    }

    juce::String loopText (const juce::String& what)
    {
        return what + " leads through a loop of links, or through more than " + juce::String (PathWalk::maxLinks) + " links in a row ("
             + errorText (ELOOP) + ")";
    }

    juce::String refusedLinkText (const juce::String& sharedFolder)
    {
        return "a link that another user made in " + shownArgument (sharedFolder)
             + ", a folder anyone may add to (as /tmp): such a link is not followed (the kernel's rule for links in shared folders), "
               "and nothing is written";
    }
} // namespace

OutputTarget::~OutputTarget()
{
    if (folder >= 0)
        ::close (folder);
}

OutputTarget::OutputTarget (OutputTarget&& other) noexcept
    : problem (other.problem), reason (std::move (other.reason)), folder (std::exchange (other.folder, -1)),
      folderName (std::move (other.folderName)), name (std::move (other.name)), existing (other.existing)
{
}

juce::String OutputTarget::describeFolder() const
{
    // OutputPath::getFolderName gives "." for a bare name, which messages call the working folder.
    return folderName == "." ? juce::String ("the working folder") : "its folder " + shownArgument (folderName);
}

OutputTarget OutputTarget::find (const OutputPath& path)
{
    OutputTarget target;
    target.folderName = path.getFolderName();
    target.name = argumentBytes (path.getFileName());
    auto folderText = argumentBytes (target.folderName); // from the folder before, or absolute
    const auto fail = [&target] (Problem why, const juce::String& text)
    {
        target.problem = why;
        target.reason = text;
        return std::move (target);
    };

    PathWalk walk; // one count of links for the whole name, as the kernel keeps
    for (;;)
    {
        // A relative name's first folder is the working folder itself (AT_FDCWD), not its name.
        const auto opened = walk.openFolder (target.folder >= 0 ? target.folder : AT_FDCWD, folderText);
        // The previous folder is closed only after the next one has been opened from it: after a
        // link, folderText is the link's folder text, relative to the folder the link was in, as
        // the kernel reads it.
        if (target.folder >= 0)
            ::close (target.folder);
        target.folder = opened;
        if (opened < 0)
        {
            const auto& why = walk.getFailure();
            const auto folder = target.describeFolder();
            // When the refused link is the output's folder text itself, the folder "is" that link;
            // otherwise the link lies earlier on the way and is named.
            if (why.refusedLink.isNotEmpty())
                return fail (Problem::unreachable, folder + (why.refusedLink == target.folderName ? " is " : " is reached through " + shownArgument (why.refusedLink) + ", ")
                                                       + refusedLinkText (why.refusedIn));
            if (why.error == ELOOP)
                return fail (Problem::notAFile, loopText (folder));
            return fail (Problem::unreachable, folder + (why.error == ENOENT ? juce::String (" does not exist") : ": " + errorText (why.error)));
        }
        struct stat folderStatus {};
        if (::fstat (target.folder, &folderStatus) != 0)
            return fail (Problem::unreachable, errorText (errno));

        // Known only once its folder is: "file/." is no directory but a folder that is none.
        if (target.name.empty() || target.name == "." || target.name == "..")
            return fail (Problem::notAFile, "it is a directory: the output must be a regular file");

        // Compared in bytes against the limit of the folder's own file system: a 300-byte name
        // where it takes 255 is refused here, with both numbers in the reason.
        if (const auto longest = ::fpathconf (target.folder, _PC_NAME_MAX); longest > 0 && (long) target.name.size() > longest)
            return fail (Problem::unreachable, "its name is " + juce::String ((int) target.name.size()) + " bytes long; its file system takes at most "
                                                   + juce::String (longest));

        struct stat status {};
        // AT_SYMLINK_NOFOLLOW shows a link as itself, so it can be counted and judged before it is
        // followed.
        if (::fstatat (target.folder, target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (errno == ENOENT)
                return target; // a new file
            return fail (Problem::unreachable, errorText (errno));
        }
        if (! S_ISLNK (status.st_mode))
        {
            target.existing = status;
            if (const auto why = whyNotAnOutput (status))
                return fail (Problem::notAFile, *why);
            return target;
        }

        // A link, followed as the kernel would follow it.
        if (! walk.countLink())
            return fail (Problem::notAFile, loopText ("it"));
        // The link is judged by the status of the folder holding it and of the link itself, after
        // it has been counted against the one limit for the whole name.
        if (! PathWalk::mayFollow (folderStatus, status))
            return fail (Problem::unreachable, "it is " + refusedLinkText (PathWalk::nameOf (target.folder, target.folderName)));
        if (PathWalk::isOnProc (target.folder))
        {
            // /proc's links lead to open files by the kernel's own means, not by their text, and what
            // they lead to has no folder to write a new file in.
            const auto file = ::openat (target.folder, target.name.c_str(), O_PATH | O_CLOEXEC);
            struct stat fileStatus {};
            const auto known = file >= 0 && ::fstat (file, &fileStatus) == 0;
            if (file >= 0)
                ::close (file);
            // A /proc link to a FIFO or a directory is refused by its kind; one to any other
            // regular file, or one that cannot be opened, gets the general reason.
            const auto why = known ? whyNotAnOutput (fileStatus) : std::nullopt;
            return fail (Problem::notAFile, why.value_or ("it names a file through /proc, which cannot be replaced by name: name the file itself"));
        }

        char text[PATH_MAX];
        const auto length = ::readlinkat (target.folder, target.name.c_str(), text, sizeof (text));
        // A length that fills the whole buffer may have been cut short, so it counts as
        // ENAMETOOLONG; an empty link text counts as ENOENT.
        if (length <= 0 || (size_t) length >= sizeof (text))
            return fail (Problem::unreachable, errorText (length == 0 ? ENOENT : length < 0 ? errno : ENAMETOOLONG));
        const std::string linked (text, (size_t) length);
        const auto slash = linked.rfind ('/');
        const auto here = PathWalk::nameOf (target.folder, target.folderName);
        // Split at the last slash as OutputPath splits a name: "../mix/out.wav" gives folder
        // "../mix" and name "out.wav", "out.wav" gives ".", and "/out.wav" gives "/".
        folderText = slash == std::string::npos ? "." : slash == 0 ? "/" : linked.substr (0, slash);
        // A link text ending in "/" leaves an empty name, which the next round refuses as a
        // directory.
        target.name = slash == std::string::npos ? linked : linked.substr (slash + 1);
        const auto linkedFolder = argumentText (folderText.c_str());
        // An absolute link names its folder outright; a relative one is named after here, the name
        // PathWalk::nameOf gives the link's folder, so "../mix" becomes here followed by
        // "/../mix".
        target.folderName = linked.front() == '/' ? linkedFolder : folderText == "." ? here : here + "/" + linkedFolder;
    }
}

juce::String outputTargetError (const OutputPath& output, const std::vector<FileRead>& filesRead)
{
    const auto target = OutputTarget::find (output);
    if (target.getProblem() == OutputTarget::Problem::notAFile)
        return output.getName() + ": " + target.getReason();

    // Any other problem returns empty here, so only refusals by kind, loop, /proc and standard
    // stream are reported by this function.
    if (target.getProblem() != OutputTarget::Problem::none)
        return {};
    const auto& existing = target.getExisting();
    for (const auto& [file, role] : filesRead)
    {
        // A null entry has no status, and a FoundFile whose status was never set is skipped the
        // same way.
        const auto& read = file != nullptr ? file->getStatus() : std::nullopt;
        // Comparing identity also catches another path to a file that is read, such as "./in.wav"
        // for "in.wav", or a hard link to it.
        if (read && existing && sameFile (*read, *existing))
            return output.getName() + ": it is " + role + " (" + file->getName() + "): the render would replace what it reads";
        // A folder that is read, such as a plug-in's bundle, refuses any output whose folder is
        // that folder or lies anywhere below it.
        if (read && S_ISDIR (read->st_mode) && isWithin (target.getFolder(), *read))
            return output.getName() + ": it is in " + role + " (" + file->getName() + "): the render would change what it reads";
    }
    return {};
}
} // namespace quorvane::tools
