// A parameter value the VST3 wrapper keeps as a plain double, read on one thread while another
// sets it.

#include "vst3/AnyThreadValue.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorvane
{
TEST (AnyThreadValueThreads, SetsAndReadsOnAnyThreadAndSaysWhetherTheValueChanged)
{
    double value = 0.25;
    EXPECT_FALSE (AnyThreadValue::exchange (value, 0.25));
    EXPECT_TRUE (AnyThreadValue::exchange (value, 0.5));
    EXPECT_EQ (AnyThreadValue::load (value), 0.5);

    // One thread sets values while another reads them: every value read is one that was set.
    std::atomic<bool> done { false };
    std::thread setter ([&]
    {
        for (int i = 0; i < 20000; ++i)
            AnyThreadValue::exchange (value, (i & 1) != 0 ? 0.5 : 1.0);
        done = true;
    });
    bool onlySetValues = true;
    while (! done)
    {
        const auto read = AnyThreadValue::load (value);
        onlySetValues = onlySetValues && (read == 0.5 || read == 1.0);
    }
    setter.join();
    EXPECT_TRUE (onlySetValues);
}
} // namespace quorvane
