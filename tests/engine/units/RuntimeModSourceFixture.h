#pragma once

#include "RuntimeDeviceFixture.h"

#include "catalogue/ModSourceFactory.h"
#include "runtime/VoiceContext.h"

#include <memory>

namespace tarvex::test
{
// A modulation source made by the factory with its runtime unit bound to an engine context (48 kHz
// unless given) and, for a per-voice type, to a voice; prepared, cleared and initialised as the
// builder leaves a new unit. Commands run through the unit's command table, targets first.
template <typename Source, typename Unit>
struct RuntimeModSource
{
    explicit RuntimeModSource (int typeId, double rate = 48000.0)
        : holder (createModSource (typeId, emptyTree())),
          source (dynamic_cast<Source&> (*holder)),
          unitHolder (holder->createSynthUnit()),
          unit (dynamic_cast<Unit&> (*unitHolder))
    {
        context.setEngineRate (rate);
        unit.bind (context, holder->isSharedAcrossVoices() ? nullptr : &voice, 0);
        unit.prepare (rate);
        unit.clearIo();
        runCommand (unit, CommandIndex::initialise);
    }

    void block() { runWithTargets (unit, CommandIndex::update); }

    // One sample: modulation output 1.
    float sample()
    {
        runWithTargets (unit, CommandIndex::process);
        return unit.modulationOutputs[0];
    }

    // The value after n samples.
    float run (int n)
    {
        for (int i = 1; i < n; ++i)
            sample();

        return sample();
    }

    // A note command (noteOn, noteOff, updateKey, resetState...) with the voice's current note set
    // while it runs, as the voice's event lists do.
    void note (int commandIndex, NoteValues values = {})
    {
        voice.currentNote = &values;
        runCommand (unit, commandIndex);
        voice.currentNote = nullptr;
    }

    void publish() { runWithTargets (unit, CommandIndex::publish); }

    EngineContext context;
    VoiceContext voice;
    DataModelModSourceBase::Ptr holder;
    Source& source;
    std::unique_ptr<SynthUnitBase> unitHolder;
    Unit& unit;
};
} // namespace tarvex::test
