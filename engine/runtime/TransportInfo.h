#pragma once

namespace tarvex
{
// The host transport of one block, as the tempo commands read it.
struct TransportInfo
{
    double bpm = 120.0;
    double ppqPosition = 0.0;
    bool isPlaying = false;
};
} // namespace tarvex
