#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <variant>

namespace tarvex
{
// Where the commit passes put what they must let go: references to document elements dropped from
// a committed list and texts replaced by a commit. The audio thread (value pass) and the builder
// thread (structure pass) hand items in without allocating, freeing or waiting; the message thread
// lets them go, on a timer or when asked.
//
// The room is fixed. A producer first claims room for everything it is about to retire and, when
// the list is too full, keeps its change for a later pass instead of freeing anything itself.
class RetireList : private juce::Timer
{
public:
    static constexpr int capacity = 4096;
    static constexpr int releaseIntervalMs = 50;

    // Starts the release timer when a message manager exists; otherwise releaseUnattended starts
    // it later, or does its work.
    RetireList();

    // Lets go of everything still held, on the destroying thread.
    ~RetireList() override;

    RetireList (const RetireList&) = delete;
    RetireList& operator= (const RetireList&) = delete;

    // Claims room for count items; false, claiming nothing, when there is not that much room.
    bool reserve (int count) noexcept;

    // Each takes one claimed slot; call only after a successful reserve. The object's one
    // reference passes to the list; a text is moved in, leaving the source empty.
    void retire (juce::ReferenceCountedObject* object) noexcept;
    void retire (juce::String&& text) noexcept;

    // Lets go of everything retired so far; meant for the message thread. Returns at once when
    // another thread is letting go meanwhile.
    void releaseAll();

    // For the document's writer, while it holds the write lock (so no commit pass hands anything
    // in): starts the release timer if it is not running and a message manager now exists; with
    // no message manager at all, lets go here, since nothing else ever would.
    void releaseUnattended();

    int getNumRetired() const noexcept { return capacity - freeSlots.load(); }

private:
    using Item = std::variant<std::monostate, juce::String, juce::ReferenceCountedObject*>;

    // A bounded multi-producer queue with one consumer: each cell's sequence number tells whose
    // turn it is, so producers on two threads never wait for each other.
    struct Cell
    {
        std::atomic<size_t> sequence { 0 };
        Item item;
    };

    void push (Item&& item) noexcept;
    bool pop (Item& item) noexcept;
    void timerCallback() override;

    static_assert ((capacity & (capacity - 1)) == 0, "the cell index is masked");

    const std::unique_ptr<Cell[]> cells;
    std::atomic<size_t> pushPosition { 0 };
    std::atomic<size_t> popPosition { 0 };
    std::atomic<int> freeSlots { capacity };
    std::atomic<bool> releasing { false }; // the queue has one consumer at a time
};
} // namespace tarvex
