#pragma once

#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelInt.h"
#include "datamodel/DataModelTimeRangeModTarget.h"

#include <memory>

namespace tarvex
{
// Parameters the delay types share, each built the same way wherever it appears.
namespace DelayParameters
{
    // "stmode": 0 "Normal" (two independent lines), 1 "Ping Pong"; switches only in silence.
    std::unique_ptr<DataModelInt> makeStereoMode();

    // "dlytime": a duration target, 0.5 of the way from 0 s to 1 s.
    std::unique_ptr<DataModelDurationModTarget> makeDelayTime();

    // A 0..1 target with the common 0.001 interval ("feedback", "drywet", "speed", ...).
    std::unique_ptr<DataModelGenericModTarget> makeUnitTarget (const char* key, float defaultValue);
} // namespace DelayParameters
} // namespace tarvex
