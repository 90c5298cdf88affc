#include "runtime/SanitisedInput.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace tarvex::test
{
// Damaged samples become silence, absurd ones +-60 dBFS; every other sample passes bit for bit,
// one at a time as in a run.
TEST (SanitisedInput, DamagedSamplesAreSilencedAndAbsurdOnesHeld)
{
    using limits = std::numeric_limits<float>;

    struct Row
    {
        float in, out;
    };

    const Row rows[] {
        { limits::quiet_NaN(), 0.0f }, { -limits::quiet_NaN(), 0.0f }, { limits::infinity(), 0.0f },
        { -limits::infinity(), 0.0f }, { 1.0e30f, 1000.0f }, { -limits::max(), -1000.0f },
        { 1000.5f, 1000.0f }, { 1000.0f, 1000.0f }, { -1000.0f, -1000.0f }, { 0.5f, 0.5f },
        { -0.0f, -0.0f }, { limits::denorm_min(), limits::denorm_min() }, { -limits::min(), -limits::min() },
    };

    std::vector<float> run;
    for (const auto& row : rows)
        run.push_back (row.in);

    sanitiseInputSamples (run.data(), (int) run.size());

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        SCOPED_TRACE (rows[i].in);
        EXPECT_EQ (std::bit_cast<std::uint32_t> (sanitiseInputSample (rows[i].in)), std::bit_cast<std::uint32_t> (rows[i].out));
        EXPECT_EQ (std::bit_cast<std::uint32_t> (run[i]), std::bit_cast<std::uint32_t> (rows[i].out));
    }

    // A stereo sum passes twice the limit; a damaged channel, or two that overflow, silence it.
    EXPECT_EQ (sanitisedStereoSum (1000.0f, 500.0f), 1500.0f);
    EXPECT_EQ (sanitisedStereoSum (-1.0e30f, -1.0f), -2000.0f);
    EXPECT_EQ (sanitisedStereoSum (0.5f, limits::quiet_NaN()), 0.0f);
    EXPECT_EQ (sanitisedStereoSum (limits::max(), limits::max()), 0.0f);
}
} // namespace tarvex::test
