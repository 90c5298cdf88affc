/*
 * Converts between a mode index and its band-index and character pair, and looks up the embedded
 * document for a pair.
 */
#include "ModeSelection.h"

#include "processor/EmbeddedFiles.h"

namespace quorvane
{
ModePair modeFromIndex (int modeIndex)
{
    // For example, index 7 gives band index 1 and character 2, the two-band Stress mode.
    const auto bandIndex = modeIndex % 3;
    return { bandIndex, (modeIndex - bandIndex) / 3 };
}

int modeIndexOf (ModePair mode)
{
    return mode.character * 3 + mode.bandIndex;
}

const EmbeddedResource& modeDocument (ModePair mode)
{
    using namespace embedded;
    static const EmbeddedResource* const documents[3][3] = {
        { &mode_1band_nice_bin, &mode_2band_nice_bin, &mode_3band_nice_bin },
        { &mode_1band_push_bin, &mode_2band_push_bin, &mode_3band_push_bin },
        { &mode_1band_stress_bin, &mode_2band_stress_bin, &mode_3band_stress_bin },
    };
    const auto withinTable = [] (int i) { return i == 1 || i == 2 ? i : 0; };
    return *documents[withinTable (mode.character)][withinTable (mode.bandIndex)];
}
} // namespace quorvane
