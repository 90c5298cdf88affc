/*
 * A delay of d samples takes d + 1 slots: from 10 to 13 gives length 4.
 */
#include "StereoDelayLine.h"

namespace tarvex
{
StereoDelayLine::StereoDelayLine()
{
    setDelay (0, 0);
}

void StereoDelayLine::setDelay (int from, int to)
{
    length = to - from > 0 ? to - from + 1 : 1;
    storage.setSize (2, length, false, true, true);
    clear();
    // setSize may reallocate, so the raw pointers are fetched afresh.
    leftChannel = storage.getWritePointer (0);
    rightChannel = storage.getWritePointer (1);
    position = 0;
}
} // namespace tarvex
