#pragma once

#include "catalogue/sources/DataModelCoreMacroModSource.h"

#include <atomic>
#include <vector>

namespace tarvex
{
class DataModelContainerBase;

// The control sources a host may drive from the audio thread: the "Core Macro" sources in the
// document's "modsources" container beyond the document's own. The thread that edits the document
// publishes them after every change as an immutable, reference-counted snapshot that keeps each
// source alive; the audio thread writes values through the snapshot it finds, so it never indexes
// a container a load is changing and never waits.
class MacroControlSources
{
public:
    MacroControlSources() = default;
    ~MacroControlSources();

    MacroControlSources (const MacroControlSources&) = delete;
    MacroControlSources& operator= (const MacroControlSources&) = delete;

    // Editing thread: the container's Core Macro sources from firstDrivenIndex on. Lets go of the
    // previous snapshot once no value store can still be using it.
    void publish (const DataModelContainerBase& modSources, int firstDrivenIndex);

    // Editing thread: no source is driven any more.
    void clear();

    // Audio thread: stores the value (unclamped) into the Core Macro source at a container index of
    // the last publication. False below the first driven index, beyond the container, or for a
    // source of another type.
    bool setValue (int index, float value) noexcept;

private:
    struct Snapshot : juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<Snapshot>;

        int firstIndex = 0;
        int numSources = 0;                                   // the container's size
        std::vector<DataModelUnitBase::Ptr> keepAlive;        // the driven sources, in index order
        std::vector<DataModelCoreMacroModSource*> byIndex;    // from firstIndex on; null for other types
    };

    void install (Snapshot::Ptr next);

    Snapshot::Ptr current;                    // the editing thread's reference
    std::atomic<Snapshot*> published { nullptr };
    std::atomic<int> activeStores { 0 };      // value stores reading the published snapshot now
};
} // namespace tarvex
