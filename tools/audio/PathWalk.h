#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

#include <string>

namespace quorvane::tools
{
// Folders named by text, opened one name at a time through descriptors as the kernel's own walk
// opens them (".." is the parent of the folder reached, not of the text before it), except that
// every link met on the way is followed only as the kernel's rule for links in shared folders
// (fs.protected_symlinks) allows, whatever the machine's setting. One walk counts the links of one
// output name, however many folders it opens, and stops at as many as the kernel follows.
class PathWalk
{
public:
    // Why the last openFolder() failed: an errno (ELOOP past maxLinks), or a refused link.
    struct Failure
    {
        int error = 0;
        juce::String refusedLink; // the link's path, when the rule refused it
        juce::String refusedIn;   // the shared folder it is in
    };

    // The folder that text names (absolute, or from the folder from, or from AT_FDCWD), opened as a
    // path only (O_PATH); -1 when it cannot be, with the reason in getFailure().
    int openFolder (int from, const std::string& text);

    const Failure& getFailure() const { return failure; }

    // Counts a link about to be followed; false once that would be more than maxLinks.
    bool countLink() { return ++links <= maxLinks; }

    // The rule: in a sticky folder that anyone may write to (as /tmp), a link is followed only when
    // its owner follows it or owns the folder, so that no user steers another's write through a link
    // planted there.
    static bool mayFollow (const struct stat& linkFolder, const struct stat& link);

    // Where a descriptor leads, as the kernel names it (for messages; its bytes kept, see
    // CommandLineText), or otherwise (also without /proc).
    static juce::String nameOf (int descriptor, const juce::String& otherwise);

    static bool isOnProc (int folder);

    // Whether the kernel holds folder removed (as a working folder removed while in use): it lists
    // no removed folder (ENOENT), as it makes no new name there. Only its word counts: some file
    // systems count no links for folders that are there. False for a folder the user may not list.
    static bool isRemoved (int folder);

    // The most links followed for one name, as the kernel follows at most.
    static constexpr int maxLinks = 40;

private:
    int fail (int error);

    int links = 0;
    Failure failure;
};
} // namespace quorvane::tools
