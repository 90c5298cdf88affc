/*
 * Provides every runtime unit with a command table that forwards to its virtual operations, with a
 * clamped process entry, and with I/O and state reset. The builder binds units and their targets
 * and smoothers to the engine and voice context, and marks the history rings that delayed routes
 * read. clearIo then clears exactly those rings.
 */
#include "SynthUnitBase.h"

#include "ClampedProcessCommands.h"
#include "EngineContext.h"
#include "SynthModTargetBase.h"

#include <algorithm>

namespace tarvex
{
namespace
{
    SynthUnitBase& unitOf (void* instanceData) noexcept { return *static_cast<SynthUnitBase*> (instanceData); }

    // Lets ClampedProcess build its fused process entry around the virtual process() call.
    struct VirtualProcessCommand
    {
        static void run (void* u, const void*) { unitOf (u).process(); }
    };

    using VirtualClampedProcess = ClampedProcess<VirtualProcessCommand>;

    // The unit's part of the command table: clearIo and plain forwarders to the virtual operations.
    constexpr std::array<SynthCommandFunction, CommandIndex::count> unitCommands {
        [] (void* u, const void*) { unitOf (u).clearIo(); },
        [] (void* u, const void*) { unitOf (u).initialise(); },
        [] (void* u, const void*) { unitOf (u).resetState(); },
        [] (void* u, const void*) { unitOf (u).update(); },
        VirtualClampedProcess::commands.process,
        [] (void* u, const void*) { unitOf (u).publish(); },
        [] (void* u, const void*) { unitOf (u).noteOn(); },
        [] (void* u, const void*) { unitOf (u).noteOff(); },
        [] (void* u, const void*) { unitOf (u).updateKey(); },
        [] (void* u, const void*) { unitOf (u).updateTempo(); }
    };
} // namespace

SynthUnitBase::SynthUnitBase()
{
    // Derived constructors run afterwards and may replace entries in this table.
    commands = unitCommands;
    clampedProcessCommands = &VirtualClampedProcess::commands;
    audioHistory[0].resize (0, 2, false);
    // Registering up to 16 targets in constructors then needs no further allocation.
    modTargets.reserve (reservedModTargets);
    // Starts cleared, with the smoothers restarted.
    clearIo();
}

SynthUnitBase::~SynthUnitBase() = default;

void* SynthUnitBase::getInstanceData() { return static_cast<SynthUnitBase*> (this); }

void SynthUnitBase::prepare (double) {}
void SynthUnitBase::initialise() { resetState(); }
void SynthUnitBase::resetState() {}
void SynthUnitBase::update() {}
void SynthUnitBase::process() {}
void SynthUnitBase::publish() {}
void SynthUnitBase::noteOn() {}
void SynthUnitBase::noteOff() {}
void SynthUnitBase::updateKey() {}
void SynthUnitBase::updateTempo() {}
bool SynthUnitBase::isActive() { return true; }

void SynthUnitBase::clearIo() noexcept
{
    for (auto* ports : { &outputLeft, &outputRight, &inputLeft, &inputRight, &outputPeaks, &inputPeaks })
        ports->fill (0.0f);

    modulationOutputs.fill (0.0f);

    for (auto* ring : activeRings)
        ring->clear();

    smoothers.restartAll();
}

void SynthUnitBase::bind (EngineContext& engineContext, VoiceContext* voice, int newVoiceIndex)
{
    context = &engineContext;
    voiceContext = voice;
    voiceIndex = newVoiceIndex;

    // Holes left by SynthModTargetBase's padding are null and are skipped.
    for (auto* target : modTargets)
    {
        if (target != nullptr)
        {
            target->context = &engineContext;
            target->voiceContext = voice;
        }
    }

    smoothers.bind (engineContext);
}

void SynthUnitBase::addActiveRing (HistoryRingBuffer& ring)
{
    // A second add of the same ring returns here, so clearIo never clears a ring twice.
    if (std::find (activeRings.begin(), activeRings.end(), &ring) != activeRings.end())
        return;

    // 12 slots, one for each audio and modulation history ring, so later adds never reallocate.
    activeRings.reserve (numPorts + numModulationOutputs);
    activeRings.push_back (&ring);
}
} // namespace tarvex
