#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <utility>

namespace tarvex
{
// How long the file access a thread is in (a look-up of a name, a look at a file's status, an open,
// a read, a seek, a close) has lasted, for other threads to see: a file on a network share that
// stops answering leaves its reader in one for good. Only the time inside an access counts, so that
// neither the work between reads (decoding) nor a loaded machine's wait for a core makes a file
// that answers look as if it did not. Measured on OfflineWait's clock, which tests move at will.
//
// It also tells which file system the access under way touches (its Place), so that a loader can
// tell the files of a share that stopped answering from all others, whether it finds the file or
// reads it (its Step), and keeps why the first access that failed failed (a share that dropped in
// the middle of a read), which the readers above the file layer cannot tell from the file's end.
class FileAccessWatch
{
public:
    // A file system, as accesses name what they touch: one per device number (a mounted file
    // system), or a crossing into the file system mounted on a folder, whose device is not known
    // before the crossing; 0 for one not known.
    using Place = juce::uint64;
    static constexpr Place unknownPlace = 0;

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

    // What an access does: finds the file (looks up a name on its way, reads a link's text, looks
    // at a status, opens it) or reads it (reads, seeks, closes).
    enum class Step
    {
        find,
        read
    };

    // The file layer brackets each access of the calling thread with one, naming the file system
    // it touches: it is timed on the watch the thread times on, if any. Nests: an access within
    // another that names a file system is the next step of the outer one (a walk to a file, one
    // name at a time), timed from its start, and the outer one stays there until it ends, so that
    // whatever the outer one does between its steps counts, at the file system it last named.
    class Access
    {
    public:
        explicit Access (Place touched = unknownPlace, Step step = Step::read) noexcept;
        ~Access();
        Access (const Access&) = delete;
        Access& operator= (const Access&) = delete;

        // The access failed with the system's error number: kept on the watch unless an earlier
        // failure is.
        void failed (int error) const noexcept;

    private:
        FileAccessWatch* const watch;
    };

    // Any thread: how long the access under way has lasted (0 while none is), and what it touches.
    struct AccessUnderWay
    {
        juce::uint32 ms = 0;
        Place place = unknownPlace;
        Step step = Step::read;
    };
    AccessUnderWay getAccessUnderWay() const noexcept;
    juce::uint32 getMsInAccess() const noexcept { return getAccessUnderWay().ms; }

    // The timed thread: why the first access that failed since the last call failed (0: none
    // did), and forgets it.
    int takeFailure() noexcept { return std::exchange (failure, 0); }

private:
    void begin (Place touched, Step step) noexcept;
    void publish (juce::uint32 start, Place touched, juce::uint32 kind) noexcept;

    // The access under way, published as a sequence lock publishes: the timed thread makes
    // `sequence` odd, writes the fields and makes it even again, and a reader takes what it read
    // only from between two readings of the same even sequence, so that it never pairs one step's
    // start with another's place. Its start on OfflineWait's clock, the file system it touches,
    // and what it does (none, finding or reading).
    static constexpr juce::uint32 none = 0, finding = 1, reading = 2;
    std::atomic<juce::uint32> sequence { 0 };
    std::atomic<juce::uint32> started { 0 };
    std::atomic<Place> place { unknownPlace };
    std::atomic<juce::uint32> doing { none };
    int depth = 0; // the timed thread's own, as the rest
    int failure = 0;
};
} // namespace tarvex
