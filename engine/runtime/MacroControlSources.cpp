/*
 * Lets the audio thread write macro values without waiting on the editing thread. publish builds a
 * fresh snapshot. install swaps the raw pointer the audio thread reads, waits out any setValue
 * still running, then drops the old reference. The destructor clears in the same way.
 */
#include "MacroControlSources.h"

#include "datamodel/DataModelContainerBase.h"

#include <juce_core/juce_core.h>

namespace tarvex
{
MacroControlSources::~MacroControlSources()
{
    clear();
}

void MacroControlSources::publish (const DataModelContainerBase& modSources, int firstDrivenIndex)
{
    Snapshot::Ptr next (new Snapshot());
    // A negative first index becomes 0. byIndex gets one entry per container index from there on,
    // so index 4 with firstIndex 2 reads byIndex[2].
    next->firstIndex = std::max (0, firstDrivenIndex);
    next->numSources = modSources.getNumElements();

    for (int i = next->firstIndex; i < next->numSources; ++i)
    {
        auto* source = dynamic_cast<DataModelCoreMacroModSource*> (modSources.getElement (i));
        next->byIndex.push_back (source);

        if (source != nullptr)
            next->keepAlive.emplace_back (source);
    }

    install (next);
}

void MacroControlSources::clear()
{
    install (nullptr);
}

void MacroControlSources::install (Snapshot::Ptr next)
{
    published.store (next.get());

    // A store that began before the swap may still read the old snapshot; it takes a few
    // instructions. Stores that begin after it see the new one.
    while (activeStores.load() != 0)
        juce::Thread::yield();

    current = std::move (next);
}

bool MacroControlSources::setValue (int index, float value) noexcept
{
    // The count is raised before the pointer is read, so an install that sees it at zero after its
    // swap knows no store still holds the old snapshot.
    activeStores.fetch_add (1);
    bool stored = false;

    if (const auto* snapshot = published.load(); snapshot != nullptr && index >= snapshot->firstIndex && index < snapshot->numSources)
    {
        if (auto* source = snapshot->byIndex[(size_t) (index - snapshot->firstIndex)])
        {
            source->controlValue = value;
            stored = true;
        }
    }

    activeStores.fetch_sub (1);
    return stored;
}
} // namespace tarvex
