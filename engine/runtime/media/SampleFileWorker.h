#pragma once

#include "runtime/JoinableThread.h"
#include "SampleFileWork.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace tarvex::SampleFileManager
{
// A thread of the sample loader that does the file work the loader hands it, one piece at a time,
// with a format manager of its own. It keeps nothing of the cache: a worker left behind in a read
// that does not return (at shutdown) holds only its piece of work. Each time it finishes one it
// notifies OfflineWait, which the loader (as any offline wait) hears.
class SampleFileWorker final : public JoinableThread
{
public:
    SampleFileWorker();
    ~SampleFileWorker() override { stopThread(); }

    // Loader: hands work to this idle, started worker.
    void give (SampleFileWork work);

    // Loader: whether the last work handed has been done (true before any).
    bool isIdle() const noexcept { return ! busy.load (std::memory_order_acquire); }

    // Loader: how long the worker's access of its file has lasted (0 when it is in none, or idle),
    // and the file system it touches.
    FileAccessWatch::AccessUnderWay getAccess() const noexcept;
    juce::uint32 getMsInAccess() const noexcept { return getAccess().ms; }

private:
    void run() override;

    juce::AudioFormatManager formats;
    std::atomic<bool> busy { false };
    std::shared_ptr<const FileAccessWatch> watched; // the loader's: that of the last work handed
    SampleFileWork work;                            // the worker's while it is busy
};
} // namespace tarvex::SampleFileManager
