#pragma once

namespace tarvex
{
// Offline, a block waits for what its units asked a background thread for in their block update
// (a sample file, a prepared impulse response), so that a render never depends on how long that
// work took. The waits come once every unit of the block, shared or in any voice, has asked, so
// that all that work runs side by side, and before the block's first frame. A unit waits whether
// or not its voice plays in the block: what the engine has had of a file when a block ends never
// depends on when the file's read ended.
//
// Audio thread only. The list links the units themselves, so listing allocates nothing; it is
// emptied within the block that fills it, so a unit is never listed once its graph is gone.
class AwaitedAnswers
{
public:
    // A unit that waits offline for an answer.
    class Awaiting
    {
    public:
        // Waits for the answer asked for in this block's update, and takes it.
        virtual void awaitAnswer() = 0;

    protected:
        Awaiting() = default;
        ~Awaiting() = default;
        Awaiting (const Awaiting&) = delete;
        Awaiting& operator= (const Awaiting&) = delete;

    private:
        friend class AwaitedAnswers;
        Awaiting* next = nullptr;
        bool listed = false;
    };

    // In a block update: the unit waits for its answer before the block's first frame. A unit
    // listed already stays listed once.
    void add (Awaiting& unit) noexcept;

    // Once every block update has run: each listed unit waits for its answer and takes it, in the
    // order listed; the list is then empty.
    void awaitAll();

    bool isEmpty() const noexcept { return first == nullptr; }

private:
    Awaiting* first = nullptr;
    Awaiting* last = nullptr;
};
} // namespace tarvex
