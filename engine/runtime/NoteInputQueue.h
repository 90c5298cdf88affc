#pragma once

#include <array>
#include <cstdint>

namespace tarvex
{
// A block's queue of time-stamped input events (each Event has an int32 `time`, in samples of the
// working block) with the cursor that dispatches them. Its room is fixed, so it never allocates; an
// event pushed into a full queue is refused. Events must be pushed in time order.
template <typename Event, int capacity>
class NoteInputQueue
{
public:
    // Empties the queue and its cursor.
    void clear() noexcept
    {
        count = 0;
        rewind();
    }

    bool push (const Event& event) noexcept
    {
        if (isFull())
            return false;

        events[(size_t) count++] = event;
        return true;
    }

    bool isFull() const noexcept { return count == capacity; }
    int size() const noexcept { return count; }

    // The cursor back at the first event.
    void rewind() noexcept
    {
        readIndex = 0;
        nextTime = count > 0 ? events[0].time : -1;
    }

    bool isDueAt (std::int32_t time) const noexcept { return nextTime == time; }
    std::int32_t getNextTime() const noexcept { return nextTime; }
    const Event& next() const noexcept { return events[(size_t) readIndex]; }

    void advance() noexcept
    {
        ++readIndex;
        nextTime = readIndex < count ? events[(size_t) readIndex].time : -1;
    }

private:
    std::array<Event, (size_t) capacity> events {};
    int count = 0;
    int readIndex = 0;
    std::int32_t nextTime = -1; // -1 once the queue is exhausted
};
} // namespace tarvex
