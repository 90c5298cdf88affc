#pragma once

#include "RuntimeDeviceFixture.h"

#include "runtime/VoiceContext.h"

namespace tarvex::test
{
// A modulation source driven as a control source: a per-voice type bound to a voice of its own,
// cleared as the builder leaves a new unit, its runtime class at hand, one sample at a time giving
// modulation output 1, and note commands run with the voice's current note set.
template <typename Source, typename Unit>
struct RuntimeControlSource : RuntimeModSource<Source>
{
    explicit RuntimeControlSource (int typeId, double rate = 48000.0)
        : RuntimeModSource<Source> (typeId, rate),
          source (this->document),
          runtime (dynamic_cast<Unit&> (*this->unit))
    {
        if (! this->holder->isSharedAcrossVoices())
            runtime.bind (this->context, &voice, 0);

        runtime.clearIo();
    }

    float sample()
    {
        runWithTargets (runtime, CommandIndex::process);
        return runtime.modulationOutputs[0];
    }

    // The value after n samples.
    float run (int n)
    {
        for (int i = 1; i < n; ++i)
            sample();

        return sample();
    }

    // A note command (noteOn, noteOff, updateKey, resetState...) as the voice's event lists run it.
    void note (int commandIndex, NoteValues values = {})
    {
        voice.currentNote = &values;
        runCommand (runtime, commandIndex);
        voice.currentNote = nullptr;
    }

    VoiceContext voice;
    Source& source;
    Unit& runtime;
};
} // namespace tarvex::test
