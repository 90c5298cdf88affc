#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::tools
{
// What a file keeps besides its contents when a new file takes its place, as it keeps them when
// written into (by `cp` or shell redirection): its owner and group, its permissions with the set-ID
// bits, its extended attributes (its access control list is one, system.posix_acl_access) and its
// file flags (chattr). Two things go as they go when the file itself is written: the set-user-ID
// bit, and the set-group-ID bit of a file its group may run, unless the writer may keep them
// (CAP_FSETID); and file capabilities (security.capability), which new contents always drop.
// Attributes the user cannot see (trusted.* for any but root) cannot be kept, nor known. Nor does
// the new file gain what the earlier one lacks, as a file written into gains nothing: what its
// folder would give any new file there (a default access control list, inherited file flags or
// file-system properties) is taken off, and what cannot be is refused, but for file flags that only
// a privileged process may take off (as `>` would leave them on a new file there too).
class KeptAttributes
{
public:
    // What the regular file name in folder, whose status is earlier, has; nothing with the reason
    // in error when some of it cannot be read (the file's flags are read even where the user may
    // only write it).
    static std::optional<KeptAttributes> read (int folder, const std::string& name, const struct stat& earlier, juce::String& error);

    // Gives the new file fd, before anything is written to it, what it can take at once: the group,
    // the extended attributes and the file flags, and takes off those it got that the earlier file
    // lacks. False with the reason in error when something cannot be kept or taken off, the
    // set-group-ID bit included (it cannot be kept without the group); but file flags that the
    // folder gives every new file and that only a privileged process may take off are left, and
    // note says so.
    bool giveBeforeWriting (int fd, juce::String& error, juce::String& note) const;

    // The owner where the user may give it, then the permissions (a change of owner clears the
    // set-ID bits, and setting the permissions last also keeps the access control list's mask).
    void giveWhenComplete (int fd) const;

private:
    KeptAttributes() = default;

    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0; // as writing new contents leaves it
    std::vector<std::pair<std::string, std::string>> extendedAttributes; // names and values
    int flags = 0;
};
} // namespace quorvane::tools
