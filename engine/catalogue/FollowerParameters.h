#pragma once

#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelInt.h"

#include <memory>

namespace tarvex
{
// Parameters the audio followers share: the input they listen to and the audition of their
// pre-filtered detector signal.
namespace FollowerParameters
{
    // "inputsrc": 0 main input, 1 side-chain input, 2..5 tap buses 1..4. The wiring reads it, so a
    // change rebuilds the graph.
    std::unique_ptr<DataModelInt> createInputSource();

    // The connection code of the current (uncommitted) input, clamped to the six inputs, so the
    // builder sees a new input before the commit does.
    int inputConnection (const DataModelInt& inputSource);

    // "prefilttpe": 0 off, 1 band-pass, 2 low-pass, 3 high-pass; committed while no audition plays.
    std::unique_ptr<DataModelInt> createPreFilterType();

    // "prefiltaud": committed only in silence, and reported on the audition channel so the document
    // can keep the other auditions off.
    std::unique_ptr<DataModelBool> createPreFilterAudition();
}
} // namespace tarvex
