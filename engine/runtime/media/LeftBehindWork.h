#pragma once

#include "SampleEntry.h"

namespace tarvex::SampleFileManager
{
// The entries whose files workers were left behind in at a cache's shutdown (reads that did not
// return), for the rest of the process: a cache made later (a song closed and opened again) that
// is asked for such a file joins the read under way, in the same entry, rather than put another
// thread on a file that does not answer. An entry is kept only while its work lasts.
class LeftBehindWork
{
public:
    // A stopping cache: keeps the entry while it is in work (false, and nothing kept, otherwise).
    static bool keep (const SampleEntry::Ptr& entry);

    // A cache making an entry for name: the entry kept for it, taken out (the taker keeps it now,
    // and hands it back with keep() should it stop before the work ends); null when none is.
    static SampleEntry::Ptr take (const juce::String& name);

    // A worker whose work on the entry has ended, after marking it out of work: lets go of it.
    static void release (const SampleEntry* entry);

    // How many entries are kept, for tests.
    static int getNumKept();
};
} // namespace tarvex::SampleFileManager
