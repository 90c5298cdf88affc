#include "SynthDebugSampleDevice.h"

#include "catalogue/generators/DataModelDebugSampleDevice.h"
#include "runtime/EngineContext.h"
#include "runtime/media/SampleDataCache.h"

namespace tarvex
{
using namespace SampleFileManager;

SynthDebugSampleDevice::SynthDebugSampleDevice (DataModelDebugSampleDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      document (device),
      path (device.getPath().committedValue),
      on (device.getOn().committedValue)
{
    if (auto* cache = SampleDataCache::getInstance())
        cache->addRequest (request);
}

SynthDebugSampleDevice::~SynthDebugSampleDevice()
{
    // The loader drops the request, and with it the file once nobody else holds it: both are let
    // go of here first, so that the pass this wakes finds the file's last holder gone and starts
    // its countdown.
    request->removeRequested = true;
    request = nullptr;
    sample = nullptr;
    SampleDataCache::wakeLoader();
}

void SynthDebugSampleDevice::resetState()
{
    started = false;
    playing = true;
    playedSinceReset = false;
}

void SynthDebugSampleDevice::update()
{
    if (! on)
        return;

    const bool offline = context != nullptr && context->nonRealtime;

    if (path != request->getName() && request->request (path, document.getRetireList(), offline))
        SampleDataCache::wakeLoader();

    // Offline the block plays the file from its first frame, however long the loader takes.
    if (offline && request->getStatus() == SampleRequest::requested)
        context->awaitedAnswers.add (*this);
    else
        takeOffered();
}

void SynthDebugSampleDevice::awaitAnswer()
{
    request->waitForAnswer (*context);
    takeOffered();
}

void SynthDebugSampleDevice::takeOffered() noexcept
{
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
    outputLeft[0] = 0.0f;
    outputRight[0] = 0.0f;

    if (! on)
        return;

    if (! started)
    {
        position = 0;
        started = true;
    }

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
