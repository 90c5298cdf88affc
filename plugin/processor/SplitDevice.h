#pragma once

namespace tarvex
{
class DataModelBool;
class TarvexDataModel;
} // namespace tarvex

namespace quorvane
{
// The band-split device of a loaded mode document, by device index: one band has none, two bands
// a "2 Band Split", three a "3 Band Split" (-1 where there is none).
struct SplitDevice
{
    int twoBandIndex = -1;
    int threeBandIndex = -1;

    int deviceIndex() const noexcept { return twoBandIndex >= 0 ? twoBandIndex : threeBandIndex; }

    static SplitDevice find (const tarvex::TarvexDataModel& document);

    // The index of the device's "lphase" switch among its children; -1 for none.
    static int findLinearPhaseIndex (const tarvex::TarvexDataModel& document, int deviceIndex);

    // That switch; null for indices that find none.
    static tarvex::DataModelBool* linearPhaseSwitch (const tarvex::TarvexDataModel& document, int deviceIndex, int parameterIndex);
};
} // namespace quorvane
