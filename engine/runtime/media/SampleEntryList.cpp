#include "SampleEntryList.h"

#include "LeftBehindWork.h"
#include "runtime/OfflineWait.h"

#include <algorithm>
#include <iterator>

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

SampleEntryList::Listing* SampleEntryList::listingOf (const juce::String& name)
{
    const auto found = listingsByName.find (name);
    return found != listingsByName.end() ? &found->second : nullptr;
}

const SampleEntryList::Listing* SampleEntryList::listingOf (const juce::String& name) const
{
    const auto found = listingsByName.find (name);
    return found != listingsByName.end() ? &found->second : nullptr;
}

SampleEntry::Ptr SampleEntryList::findOrMake (const juce::String& name, bool isNewAsk, bool& made)
{
    made = false;
    if (name.isEmpty())
        return nullptr;

    std::vector<SampleEntry::Ptr> replaced; // let go of after the lock
    replaced.reserve (2);
    const juce::ScopedLock sl (lock);
    const auto now = OfflineWait::now();
    auto* listing = listingOf (name);
    if (listing != nullptr)
        settle (*listing, replaced);

    SampleEntry* existing = nullptr;
    if (listing != nullptr)
    {
        // Asked for while a look lasts, anew or not: the look, which one worker does.
        if (auto* look = listing->look)
        {
            look->lastWanted = now;
            return look;
        }

        existing = listing->entry;
        if (existing != nullptr)
        {
            existing->lastWanted = now;
            // A file being read is as new as an ask can find it.
            if (! isNewAsk || ! hasBeenRead (*existing))
                return existing;
        }
    }

    // A read a worker of an earlier cache was left behind in is joined (a look among them).
    auto entry = existing == nullptr ? LeftBehindWork::take (name) : nullptr;
    if (entry == nullptr)
        entry = existing != nullptr ? new SampleEntry (name, existing) : new SampleEntry (name);
    entry->lastWanted = now;

    // Room first: nothing thrown leaves the map and the list apart.
    listingsByName.reserve (listingsByName.size() + 1);
    entries.add (entry);
    auto& listed = listingsByName[name];
    (entry->isLook() ? listed.look : listed.entry) = entry.get();

    // A look an earlier cache left behind brings what it looks at, to answer meanwhile here too.
    if (const auto& earlier = entry->getEarlier(); existing == nullptr && earlier != nullptr)
    {
        entries.add (earlier);
        listed.entry = earlier.get();
    }
    made = true;
    return entry;
}

SampleEntry::Ptr SampleEntryList::find (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    const auto* listing = listingOf (name);
    if (listing == nullptr)
        return nullptr;
    if (auto* look = listing->look)
    {
        auto earlier = look->getUnchangedEarlier();
        return earlier != nullptr ? earlier : SampleEntry::Ptr (look);
    }
    return listing->entry;
}

SampleEntry::Ptr SampleEntryList::readBefore (const SampleEntry& asked) const
{
    const juce::ScopedLock sl (lock);
    const auto* listing = listingOf (asked.name);
    if (listing == nullptr || listing->look != &asked || ! asked.isLooking() || listing->entry == nullptr
        || listing->entry->getState() != loaded)
        return nullptr;
    return listing->entry;
}

void SampleEntryList::settle (Listing& listing, std::vector<SampleEntry::Ptr>& replaced)
{
    auto* look = listing.look;
    if (look == nullptr || (look->isLooking() && ! hasBeenRead (*look)))
        return;

    listing.look = nullptr;
    if (look->getUnchangedEarlier() != nullptr)
    {
        // What was read stands; those who hold the look take it from there.
        unlist (look, replaced);
        return;
    }

    // The file as it is now answers; those who hold what was read keep it.
    if (listing.entry != nullptr)
        unlist (listing.entry, replaced);
    listing.entry = look;
    look->letGoOfEarlier();
}

void SampleEntryList::unlist (SampleEntry* entry, std::vector<SampleEntry::Ptr>& unlisted)
{
    const int index = entries.indexOf (entry);
    unlisted.emplace_back (entry);
    entries.remove (index);
}

void SampleEntryList::forget (int index)
{
    auto* entry = entries.getObjectPointerUnchecked (index);
    if (const auto found = listingsByName.find (entry->name); found != listingsByName.end())
    {
        auto& listing = found->second;
        if (listing.entry == entry)
            listing.entry = nullptr;
        if (listing.look == entry)
            listing.look = nullptr;
        if (listing.entry == nullptr && listing.look == nullptr)
            listingsByName.erase (found);
    }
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

    for (auto listed = listingsByName.begin(); listed != listingsByName.end();)
    {
        auto& listing = listed->second;
        settle (listing, forgotten);
        listed = listing.entry == nullptr && listing.look == nullptr ? listingsByName.erase (listed) : std::next (listed);
    }

    for (int i = entries.size(); --i >= 0;)
    {
        auto* entry = entries.getObjectPointerUnchecked (i);
        // Held by more than the list: a player, a job, a worker, or a look at its file (while in
        // work, asked for again, the file would get a second worker, and a second thread would
        // wait on a file that does not answer). The countdown starts once nobody holds it.
        if (entry->getReferenceCount() > 1 || entry->isInWork())
            entry->lastWanted = now;
        else if (msSince (entry->lastWanted, now) >= keepAliveMs)
        {
            forgotten.emplace_back (entry);
            forget (i);
        }
    }
}

void SampleEntryList::answerLooksBeyondUnanswered (const Survey& workers)
{
    const juce::ScopedLock sl (lock);
    for (auto& [name, listing] : listingsByName)
        if (auto* look = listing.look; look != nullptr && look->isLooking() && ! look->isInWork() && Survey::contains (workers.unanswered, look->getPlace()))
            look->standForEarlier();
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
                if (ofStalled && Survey::contains (workers.unanswered, entry->getPlace()) && entry->standForEarlier())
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
    listingsByName.clear();
    entries.clear();
}
} // namespace tarvex::SampleFileManager
