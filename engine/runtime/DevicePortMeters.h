#pragma once

#include <algorithm>
#include <array>
#include <atomic>

namespace tarvex
{
// The port peaks a device's document object keeps for its meters. The runtime device raises them
// once per block on the audio thread; the editor takes them (reading and resetting) on the message
// thread. Relaxed atomics: a plain load or store each, and no torn or lost reset.
struct DevicePortMeters
{
    static constexpr int maxPorts = 6;

    // The device type's port counts; only ports below them are published.
    int numInputs = 0;
    int numOutputs = 0;

    std::array<std::atomic<float>, maxPorts> inputPeaks {};
    std::array<std::atomic<float>, maxPorts> outputPeaks {};

    // Audio side: stored = max(stored, peak).
    static void raise (std::atomic<float>& stored, float peak) noexcept
    {
        if (peak > stored.load (std::memory_order_relaxed))
            stored.store (peak, std::memory_order_relaxed);
    }

    // Reader side: the peak since the last take, which starts again from 0.
    static float take (std::atomic<float>& stored) noexcept { return stored.exchange (0.0f, std::memory_order_relaxed); }

    // Reader side: the stored peak, which then falls by factor so that it decays between blocks.
    // A peak the audio side raises meanwhile is kept, not overwritten by the decayed one.
    static float decay (std::atomic<float>& stored, float factor) noexcept
    {
        const auto peak = stored.load (std::memory_order_relaxed);
        auto expected = peak;
        stored.compare_exchange_strong (expected, peak * factor, std::memory_order_relaxed);
        return peak;
    }

    float takeInputPeak (int port) noexcept { return take (inputPeaks[static_cast<size_t> (port)]); }
    float takeOutputPeak (int port) noexcept { return take (outputPeaks[static_cast<size_t> (port)]); }
    float decayOutputPeak (int port, float factor) noexcept { return decay (outputPeaks[static_cast<size_t> (port)], factor); }
};
} // namespace tarvex
