#pragma once

#include <atomic>
#include <cstdint>

namespace quorvane
{
// The life of the VST3 edit controller, which a host answering a restart of ours reads back
// (Ardour reads every parameter) on the thread that brought the restart, however late it answers.
// Its holders: the host's references, counted as COM counts them; a hold for each restart, from
// when it is asked for until it has returned; and a reference a late answer takes once the host
// has released its last (a queryInterface, a smart pointer). The host's last release runs once;
// the owner ends when its last holder drops it, on that holder's thread. Never by a clock: a host
// that answers a second late reads it whole.
//
// An end after the host's release runs beside whatever the host does meanwhile: the module is
// kept loaded from the moment such an end becomes possible (the host may unload it without a
// word). The process's exit waits for such an end still to come as long as a host's answer is
// waited for (one whose holder the host has just answered comes at once), then for one under
// way, none beginning after (what it would free goes with the process).
class ControllerLife
{
public:
    // Where the owner ends: within the host's last release, or later, on the thread of the last
    // holder (where the host may be doing anything meanwhile, even loading the module
    // again).
    enum class Ending
    {
        inHostsRelease,
        afterHostsRelease
    };

    // One call's hold on the owner, dropped as it goes; empty when made by default or moved from.
    class Hold
    {
    public:
        Hold() noexcept = default;
        Hold (const Hold& other) noexcept;
        Hold (Hold&& other) noexcept;
        Hold& operator= (Hold other) noexcept;
        ~Hold();

    private:
        friend class ControllerLife;
        explicit Hold (ControllerLife& held) noexcept;

        ControllerLife* life = nullptr;
    };

    // end: ends the owner; called once, with the owner and where that is. After the host's release
    // it is a thread of ours (or one the host lent to our messages, never the module's own message
    // thread: no call made there holds the owner), beside whatever the host does meanwhile.
    ControllerLife (void (*end) (void* owner, Ending where), void* owner) noexcept;

    // The host's references, counted as COM counts them from the one the owner is made with. What
    // they return, a diagnostic, counts the holds besides (the handler set, each call made): a
    // host sees a call hold the controller. One taken once the host has released its last (a late
    // answer's, within a call that holds the owner) holds the owner until it is released.
    std::uint32_t addRef() noexcept;

    // The host's last release (the first time its count reaches none) calls lettingGo first, while
    // the owner is whole (what the host gave it goes back on the host's own thread), then ends the
    // owner, or leaves that to the last holder. A late reference's release drops its hold.
    template <typename LettingGo>
    std::uint32_t release (LettingGo&& lettingGo)
    {
        const auto [left, last] = countOneLess();
        if (last == Last::none)
            return left + (std::uint32_t) callsHolding();
        if (last == Last::lateReference)
        {
            drop (Ending::afterHostsRelease); // its hold
            return 0;
        }

        lettingGo();
        if (isHeldByCalls())
            endsMayComeAfterRelease();
        drop (Ending::inHostsRelease); // the host's own hold
        return 0;
    }

    // A hold for a call, taken while the host holds the owner (or from another hold, by copying).
    Hold hold() noexcept;

    // Whether anything besides the host holds the owner: once the host's handler has been taken
    // back, a call into the host not yet returned, or a late answer's reference. What that holder
    // read is then ordered before.
    bool isHeldByCalls() const noexcept;

    ControllerLife (const ControllerLife&) = delete;
    ControllerLife& operator= (const ControllerLife&) = delete;

private:
    // The host's count one less (none taken: left as it is, as a host's fault), and whether it
    // reached none: the first time the host's last release, later a late reference's.
    enum class Last
    {
        none,
        hostsRelease,
        lateReference
    };
    struct Counted
    {
        std::uint32_t left;
        Last last;
    };
    Counted countOneLess() noexcept;

    int callsHolding() const noexcept;
    void drop (Ending where) noexcept;
    void endsMayComeAfterRelease();

    void (*const end) (void*, Ending);
    void* const owner;
    // The host's references in the low half; hostReleasedLast once their count first reached none,
    // so that reaching none again is known for a late reference's.
    static constexpr std::uint64_t hostReleasedLast = std::uint64_t { 1 } << 32;
    static constexpr std::uint64_t countMask = hostReleasedLast - 1;
    std::atomic<std::uint64_t> references { 1 };
    std::atomic<int> holds { 1 }; // one for all the host's references, one per call's and per late reference
    bool endExpectedLate = false;  // by the host's last release, before its own hold is dropped
};
} // namespace quorvane
