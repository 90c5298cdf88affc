#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/media/AwaitedAnswers.h"
#include "runtime/media/SampleRequest.h"
#include "runtime/SynthDeviceBase.h"

namespace tarvex
{
class DataModelDebugSampleDevice;

// "Sample": after each reset plays the loaded file once from its first frame, then silence. A mono
// file plays on both channels. A new "spath" is loaded by the sample loader; the unit takes the
// finished file at a block boundary. A file taken before anything has played since the last reset
// plays from its start at once; one taken later stops playback until the next reset. A path that
// does not load keeps the file held before. Offline, a block waits until the loader has loaded
// the file or failed, whether or not the unit's voice plays in it (see AwaitedAnswers). Switched
// off, it plays silence and asks for no file.
class SynthDebugSampleDevice final : public SynthDeviceBase, private AwaitedAnswers::Awaiting
{
public:
    explicit SynthDebugSampleDevice (DataModelDebugSampleDevice& device);
    ~SynthDebugSampleDevice() override;

    void resetState() override;
    void update() override;
    void process() override;

    // The file in play; null until one has loaded.
    const SampleFileManager::SampleEntry* getSample() const noexcept { return sample.get(); }

    // The unit's hand-over with the loader: the name it last asked for, and the answer it had.
    const SampleFileManager::SampleRequest& getRequest() const noexcept { return *request; }

private:
    void awaitAnswer() override;
    void takeOffered() noexcept;

    DataModelDebugSampleDevice& document;
    const juce::String& path;
    const CommittedValue<bool>& on; // gated: changes only in silence
    SampleFileManager::SampleRequest::Ptr request { new SampleFileManager::SampleRequest() };
    SampleFileManager::SampleEntry::Ptr sample;
    int position = 0;
    bool started = false, playing = false;
    bool playedSinceReset = false; // a frame of a file has been played since the last reset
};
} // namespace tarvex
