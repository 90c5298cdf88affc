/*
 * Keeps a singly linked queue threaded through the units themselves. Each unit is unlinked and
 * unflagged before awaitAnswer runs, so a unit added again from there is appended and awaited in
 * the same loop.
 */
#include "AwaitedAnswers.h"

namespace tarvex
{
void AwaitedAnswers::add (Awaiting& unit) noexcept
{
    if (unit.listed)
        return;

    unit.listed = true;
    unit.next = nullptr;
    (last != nullptr ? last->next : first) = &unit;
    last = &unit;
}

void AwaitedAnswers::awaitAll()
{
    while (auto* unit = first)
    {
        first = unit->next;
        if (first == nullptr)
            last = nullptr;
        unit->next = nullptr;
        unit->listed = false;
        unit->awaitAnswer();
    }
}
} // namespace tarvex
