#include "SynthDelayModSource.h"

#include "catalogue/sources/DataModelDelayModSource.h"
#include "runtime/EngineContext.h"
#include "units/DirectProcessCommand.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
SynthDelayModSource::SynthDelayModSource (DataModelDelayModSource& delaySource)
    : SynthModSourceBase (delaySource, delaySource.outputValue),
      input (*this, delaySource.getInput()),
      source (delaySource)
{
    installDirectProcessCommand (*this);
}

void SynthDelayModSource::resetState()
{
    primed = false;
}

void SynthDelayModSource::update()
{
    bipolar = source.getBipolar().committedValue;

    // A synced time can be far longer (32 whole notes at 120 bpm are 64 s); the line also bounds
    // the read should the engine rate ever exceed the one it was sized for.
    const double seconds = std::min (source.getDelayTime().getDurationSeconds (bpm), maxDelaySeconds);
    const double samples = std::nearbyint (seconds * context->engineRate);
    delay = samples > 0.0 ? (int) std::min (samples, (double) (lineLength - 1)) : 0;
}

void SynthDelayModSource::process()
{
    const float x = input.value;

    if (! primed)
    {
        fillValue = x;
        written = 0;
        primed = true;
    }

    line[writeIndex] = x;
    written = std::min (written + 1, lineLength);

    int readIndex = writeIndex - delay;
    if (readIndex < 0)
        readIndex += lineLength;

    const float delayed = delay < written ? line[readIndex] : fillValue;
    modulationOutputs[0] = bipolar ? delayed - 0.5f : delayed;

    if (++writeIndex == lineLength)
        writeIndex = 0;
}

void SynthDelayModSource::updateTempo()
{
    if (context->transport != nullptr)
        bpm = context->transport->bpm;
}
} // namespace tarvex
