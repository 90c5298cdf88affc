#include "SynthDebugSampleDevice.h"

#include "catalogue/generators/DataModelDebugSampleDevice.h"
#include "runtime/EngineContext.h"
#include "runtime/SampleDataCache.h"

namespace tarvex
{
using namespace SampleFileManager;

SynthDebugSampleDevice::SynthDebugSampleDevice (DataModelDebugSampleDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      document (device),
      path (device.getPath().committedValue)
{
    if (auto* cache = SampleDataCache::getInstance())
        cache->addRequest (request);
}

SynthDebugSampleDevice::~SynthDebugSampleDevice()
{
    request->removeRequested = true;
}

void SynthDebugSampleDevice::resetState()
{
    started = false;
    playing = true;
    playedSinceReset = false;
}

void SynthDebugSampleDevice::update()
{
    const bool offline = context != nullptr && context->nonRealtime;

    if (path != request->getName() && request->request (path, document.getRetireList(), offline))
        if (auto* cache = SampleDataCache::getInstanceWithoutCreating())
            cache->wakeLoader();

    // Offline the block plays the file from its first frame, however long the loader takes.
    if (offline)
        request->waitForAnswer (*context);

    // In real time the loader answers some blocks after the voice has started: a file that arrives
    // before anything has played since the reset starts at once. One replacing a file in play
    // stops playback until the next reset.
    if (request->take (sample))
    {
        started = false;
        playing = playing && ! playedSinceReset;
    }
}

void SynthDebugSampleDevice::process()
{
    if (! started)
    {
        position = 0;
        started = true;
    }

    outputLeft[0] = 0.0f;
    outputRight[0] = 0.0f;

    if (! playing)
        return;

    if (sample == nullptr)
        return; // waiting for the first file

    if (position >= sample->length)
    {
        playing = false;
        return;
    }

    const auto& audio = sample->audio;
    outputLeft[0] = audio.getSample (0, position);
    outputRight[0] = audio.getSample (audio.getNumChannels() > 1 ? 1 : 0, position);
    ++position;
    playedSinceReset = true;
}
} // namespace tarvex
