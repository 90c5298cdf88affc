#pragma once

#include "datamodel/DataModelInt.h"

#include <memory>

namespace tarvex
{
// The "tapidx" of Tap Send and Tap Receive: which of the four mix buses the device meets others on.
// The wiring reads it, so a change rebuilds the graph.
namespace TapBusIndex
{
    std::unique_ptr<DataModelInt> create();

    // The mix-bus connection code of the current (uncommitted) index, clamped to the four buses, so
    // the builder sees a new index before the commit does.
    int connection (const DataModelInt& tapIndex);
}
} // namespace tarvex
