#pragma once

#include "datamodel/CommittedValue.h"

namespace tarvex
{
class DataModelUnitBase;

// One route of a compiled graph: audio from an output port into an input port, or modulation from
// a source (times an optional second source) into a modulation target. Units refer to edges by
// their index in the build record's list.
struct GraphEdge
{
    enum Kind : int
    {
        audio = 0,
        modulation = 1
    };

    int kind = audio;
    bool emitted = false; // its route commands were generated

    DataModelUnitBase* source = nullptr;
    int sourcePort = 0; // audio output port; modulation output 0
    DataModelUnitBase* secondSource = nullptr;
    int secondSourcePort = 0;
    DataModelUnitBase* target = nullptr; // for modulation, the target's owning unit
    int targetPort = 0;                  // audio input port, or the target's index in its owner

    // The assignment's committed amount; null routes the modulation unscaled.
    const CommittedValue<float>* amount = nullptr;

    // Compensation delays of the source signals, engine-rate samples.
    double delay = 0.0;
    double secondDelay = 0.0;
};
} // namespace tarvex
