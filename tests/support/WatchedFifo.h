#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::test
{
// A FIFO that tells whether anyone opened it for reading. Such an open waits for a writer, so a
// watcher keeps trying to open the writing end without waiting, which succeeds only while a reader
// has the FIFO open: it notes that and lets the reader go on (to an empty file), so a reader that
// should never have opened it fails the test instead of hanging it.
class WatchedFifo
{
public:
    explicit WatchedFifo (const juce::File& where) : file (where)
    {
        created = ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
        watcher = std::thread ([this] { watch(); });
    }

    ~WatchedFifo()
    {
        stop = true;
        watcher.join();
        file.deleteFile();
    }

    bool exists() const noexcept { return created; }
    bool wasOpenedForReading() const noexcept { return opened.load(); }
    juce::String getPath() const { return file.getFullPathName(); }

private:
    void watch()
    {
        const auto path = file.getFullPathName();
        while (! stop.load())
        {
            if (const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
            {
                opened = true;
                ::close (fd);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    const juce::File file;
    bool created = false;
    std::atomic<bool> stop { false }, opened { false };
    std::thread watcher;

    JUCE_DECLARE_NON_COPYABLE (WatchedFifo)
};
} // namespace tarvex::test
