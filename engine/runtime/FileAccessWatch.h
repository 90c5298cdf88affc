#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <utility>

namespace tarvex
{
// How long the file access a thread is in (a look at a file's status, an open, a read, a seek, a
// close) has lasted, for other threads to see: a file on a network share that stops answering
// leaves its reader in one for good. Only the time inside an access counts, so that neither the
// work between reads (decoding) nor a loaded machine's wait for a core makes a file that answers
// look as if it did not. Measured on OfflineWait's clock, which tests move at will.
//
// It also keeps why the first access that failed failed (a share that dropped in the middle of a
// read), which the readers above the file layer cannot tell from the file's end.
class FileAccessWatch
{
public:
    FileAccessWatch() = default;
    FileAccessWatch (const FileAccessWatch&) = delete;
    FileAccessWatch& operator= (const FileAccessWatch&) = delete;

    // While one lives, the file accesses of the thread that made it are timed on watch. Nests.
    class Timing
    {
    public:
        explicit Timing (FileAccessWatch& watch) noexcept;
        ~Timing();
        Timing (const Timing&) = delete;
        Timing& operator= (const Timing&) = delete;

    private:
        FileAccessWatch* const previous;
    };

    // The file layer brackets each access of the calling thread with one: it is timed on the watch
    // the thread times on, if any. Nests (an open looks at the status first).
    class Access
    {
    public:
        Access() noexcept;
        ~Access();
        Access (const Access&) = delete;
        Access& operator= (const Access&) = delete;

        // The access failed with the system's error number: kept on the watch unless an earlier
        // failure is.
        void failed (int error) const noexcept;

    private:
        FileAccessWatch* const watch;
    };

    // Any thread: how long the access under way has lasted; 0 while none is.
    juce::uint32 getMsInAccess() const noexcept;

    // The timed thread: why the first access that failed since the last call failed (0: none
    // did), and forgets it.
    int takeFailure() noexcept { return std::exchange (failure, 0); }

private:
    // The access under way, in one word so that a reader never pairs one access's start with
    // another: its start on OfflineWait's clock shifted up by one, and the lowest bit set; 0 while
    // none is.
    std::atomic<juce::uint64> access { 0 };
    int depth = 0;   // the timed thread's own
    int failure = 0; // the timed thread's own
};
} // namespace tarvex
