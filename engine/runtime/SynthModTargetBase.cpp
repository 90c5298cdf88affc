/*
 * Gives every modulation target a command table that forwards to its virtual operations, and
 * registers the target with its owning unit. Derived targets override the operations or replace
 * table entries after this constructor has run.
 */
#include "SynthModTargetBase.h"

#include "SynthUnitBase.h"

namespace tarvex
{
namespace
{
    SynthModTargetBase& targetOf (void* instanceData) noexcept { return *static_cast<SynthModTargetBase*> (instanceData); }

    // A target has no clearIo, initialise or resetState; the rest forward to its virtual operations.
    constexpr std::array<SynthCommandFunction, CommandIndex::count> targetCommands {
        nullptr,
        nullptr,
        nullptr,
        [] (void* t, const void*) { targetOf (t).update(); },
        [] (void* t, const void*) { targetOf (t).process(); },
        [] (void* t, const void*) { targetOf (t).publish(); },
        [] (void* t, const void*) { targetOf (t).noteOn(); },
        [] (void* t, const void*) { targetOf (t).noteOff(); },
        [] (void* t, const void*) { targetOf (t).updateKey(); },
        [] (void* t, const void*) { targetOf (t).updateTempo(); }
    };
} // namespace

SynthModTargetBase::SynthModTargetBase (SynthUnitBase* owner, int index)
{
    if (owner != nullptr && index >= 0)
    {
        auto& list = owner->modTargets;
        const auto slot = static_cast<size_t> (index);

        // Grows the list to index+1 entries, padding with null holes; an index of 3 in an empty
        // list gives four entries with only the last one set.
        if (slot >= list.size())
            list.resize (slot + 1, nullptr);

        list[slot] = this;
    }

    // Set before any derived constructor runs, so installDirectTargetProcessCommand can still
    // replace the process entry.
    commands = targetCommands;
}

void* SynthModTargetBase::getInstanceData() { return static_cast<SynthModTargetBase*> (this); }

void SynthModTargetBase::update() {}
// Clearing the sum makes the next sample's routes start from 0 rather than adding to this sample's
// total.
void SynthModTargetBase::process() { modulationSum = 0.0f; }
void SynthModTargetBase::publish() {}
void SynthModTargetBase::noteOn() {}
void SynthModTargetBase::noteOff() {}
void SynthModTargetBase::updateKey() {}
void SynthModTargetBase::updateTempo() {}
} // namespace tarvex
