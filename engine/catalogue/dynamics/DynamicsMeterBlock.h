#pragma once

#include "datamodel/RelaxedAtomic.h"

namespace tarvex
{
// The meters a compressor or gate keeps for a display: the displayed voice's runtime unit collects
// them over one whole block after the request flag was set and raises the ready flag at the next
// block. A reader resets the values and sets the request again. Relaxed atomics: each field is
// one plain load or store, written by the audio thread without a lock; a reader sees whole values,
// though not necessarily all from the same sample.
struct DynamicsMeterBlock
{
    RelaxedAtomic<bool> meterRequest { true }; // so the first block after creation is collected
    RelaxedAtomic<bool> metersUpdated { false };
    RelaxedAtomic<float> meterInputPeak { 0.0f };
    RelaxedAtomic<float> meterMinGain { 1.0f };
    RelaxedAtomic<float> meterOutputPeak { 0.0f };
    RelaxedAtomic<float> meterThresholdDb { 0.0f };
};
} // namespace tarvex
