#include "SampleEntryList.h"

#include "LeftBehindWork.h"
#include "runtime/OfflineWait.h"

#include <algorithm>

namespace tarvex::SampleFileManager
{
namespace
{
    using Survey = SampleWorkerPool::Survey;

    // How long since `since` on OfflineWait's clock; a clock a test set back counts as no time.
    juce::uint32 msSince (juce::uint32 since, juce::uint32 now) noexcept
    {
        return now - since < 0x80000000u ? now - since : 0u;
    }

    // Whether the entry's file has been read, to its end or to a failure.
    bool hasBeenRead (const SampleEntry& entry) noexcept
    {
        const int state = entry.getState();
        return state == loaded || isFailure (state);
    }
} // namespace

SampleEntry* SampleEntryList::listed (const juce::String& name) const
{
    const auto found = entriesByName.find (name);
    return found != entriesByName.end() ? found->second : nullptr;
}

SampleEntry::Ptr SampleEntryList::findOrMake (const juce::String& name, bool isNewAsk, bool& made)
{
    made = false;
    if (name.isEmpty())
        return nullptr;

    const juce::ScopedLock sl (lock);
    const auto now = OfflineWait::now();
    auto* existing = listed (name);

    if (existing != nullptr)
    {
        existing->lastWanted = now;
        if (auto earlier = existing->getUnchangedEarlier())
        {
            // Its look waits on a share: what was read answers while it lasts, a new ask too.
            if (existing->isInWork())
            {
                earlier->lastWanted = now;
                return earlier;
            }
            // Its look is over: what was read is listed again.
            putBackEarlier (entries.indexOf (existing));
            existing = earlier.get();
        }

        // A file being read (or looked at again) is as new as an ask can find it.
        if (! isNewAsk || ! hasBeenRead (*existing))
            return existing;
    }

    auto entry = LeftBehindWork::take (name);
    if (entry == nullptr)
        entry = existing != nullptr ? new SampleEntry (name, existing) : new SampleEntry (name);
    entry->lastWanted = now;

    // Room first: nothing thrown leaves the map and the list apart.
    entriesByName.reserve (entriesByName.size() + 1);
    if (existing != nullptr)
        entries.set (entries.indexOf (existing), entry); // those who hold the earlier entry keep what it has
    else
        entries.add (entry);
    entriesByName[name] = entry.get();
    made = true;
    return entry;
}

SampleEntry::Ptr SampleEntryList::find (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    auto* entry = listed (name);
    if (entry == nullptr)
        return nullptr;
    auto earlier = entry->getUnchangedEarlier();
    return earlier != nullptr ? earlier : SampleEntry::Ptr (entry);
}

void SampleEntryList::putBackEarlier (int index)
{
    // The entry made for a new ask stands for the earlier one, which answered that ask: the earlier
    // one takes its place again (so that those who hold it and those who ask later share it).
    auto* asked = entries.getObjectPointerUnchecked (index);
    const auto earlier = asked->getUnchangedEarlier();
    earlier->lastWanted = asked->lastWanted;
    if (const auto found = entriesByName.find (asked->name); found != entriesByName.end() && found->second == asked)
        found->second = earlier.get();
    entries.set (index, earlier);
}

void SampleEntryList::forget (int index)
{
    auto* entry = entries.getObjectPointerUnchecked (index);
    if (const auto found = entriesByName.find (entry->name); found != entriesByName.end() && found->second == entry)
        entriesByName.erase (found);
    entries.remove (index);
}

void SampleEntryList::forgetIfUnused (const SampleEntry::Ptr& entry)
{
    const juce::ScopedLock sl (lock);

    // Held by the list and by the caller only.
    if (entry != nullptr && entry->getReferenceCount() == 2)
        if (const int index = entries.indexOf (entry.get()); index >= 0)
            forget (index);
}

int SampleEntryList::size() const
{
    const juce::ScopedLock sl (lock);
    return entries.size();
}

void SampleEntryList::refresh (std::vector<SampleEntry::Ptr>& forgotten)
{
    const juce::ScopedLock sl (lock);
    forgotten.reserve (forgotten.size() + (size_t) entries.size());
    const auto now = OfflineWait::now();

    for (int i = entries.size(); --i >= 0;)
    {
        if (const auto* asked = entries.getObjectPointerUnchecked (i); asked->getUnchangedEarlier() != nullptr && ! asked->isInWork())
            putBackEarlier (i);

        auto* entry = entries.getObjectPointerUnchecked (i);
        // Held by more than the list: a player, a job or a worker (while in work, asked for
        // again, the file would get a second worker, and a second thread would wait on a file
        // that does not answer). The countdown starts once nobody holds it.
        if (entry->getReferenceCount() > 1 || entry->isInWork())
            entry->lastWanted = now;
        else if (msSince (entry->lastWanted, now) >= keepAliveMs)
        {
            forgotten.emplace_back (entry);
            forget (i);
        }
    }
}

void SampleEntryList::answerStalledLooksWithEarlier (const Survey& workers)
{
    const juce::ScopedLock sl (lock);
    for (auto* entry : entries)
    {
        if (! entry->awaitsLookAtEarlier())
            continue;
        // Only this file's own look decides: its worker sits in an access that has lasted a
        // hand-over, or the file lies beyond a file system that does not answer (so that it would
        // not be handed to a worker that would wait there).
        const bool stalledLook = entry->isInWork() ? entry->getMsWithoutAnswer() >= SampleWorkerPool::handOverMs
                                                   : Survey::contains (workers.unanswered, entry->getPlace());
        if (stalledLook)
            entry->standForEarlierUnlessLookedAt();
    }
}

std::optional<SampleFileWork> SampleEntryList::nextWork (const SampleFileSources& sources, const Survey& workers, bool stalledMayHaveIt)
{
    // Made before the entry is marked, so that nothing thrown leaves one marked in work. Files not
    // known to lie on a stalled file system are walked to with the stalled ones avoided: the walk
    // stops before one, at once, and its file joins the others behind it.
    SampleFileWork work { nullptr, SampleFileWork::Kind::examine, sources, workers.stalled };

    // Files elsewhere first; headers before decodes, so that a file that cannot be read is
    // answered at once, without waiting for a decode before it.
    const juce::ScopedLock sl (lock);
    for (const bool ofStalled : { false, true })
    {
        if (ofStalled && (! stalledMayHaveIt || workers.stalled.empty()))
            break;

        for (const auto kind : { SampleFileWork::Kind::examine, SampleFileWork::Kind::decode })
        {
            const int wanted = kind == SampleFileWork::Kind::examine ? created : queued;
            for (auto* entry : entries)
            {
                if (entry->getState() != wanted || entry->isInWork() || Survey::contains (workers.stalled, entry->getPlace()) != ofStalled
                    || entry->getUnchangedEarlier() != nullptr)
                    continue;

                // A look beyond a file system that does not answer (its walk may have stopped
                // there since the loader last looked): what was read answers instead.
                if (ofStalled && Survey::contains (workers.unanswered, entry->getPlace()) && entry->standForEarlierUnlessLookedAt())
                    continue;

                entry->setInWork (true);
                work.entry = entry;
                work.kind = kind;
                if (ofStalled)
                    work.avoid.clear(); // its own worker, to wait on the file system
                return work;
            }
        }
    }
    return std::nullopt;
}

int SampleEntryList::msUntilForgetting() const
{
    const juce::ScopedLock sl (lock);
    const auto now = OfflineWait::now();
    int due = -1;
    for (auto* entry : entries)
    {
        if (entry->getReferenceCount() != 1 || entry->isInWork())
            continue;
        const auto until = (int) (keepAliveMs - std::min (keepAliveMs, msSince (entry->lastWanted, now)));
        due = due < 0 ? until : std::min (due, until);
    }
    return due;
}

void SampleEntryList::keepLeftBehind() const
{
    const juce::ScopedLock sl (lock);
    for (auto* entry : entries)
        LeftBehindWork::keep (entry);
}

void SampleEntryList::clear()
{
    const juce::ScopedLock sl (lock);
    entriesByName.clear();
    entries.clear();
}
} // namespace tarvex::SampleFileManager
