/*
 * Checks setValueFromText on a DataModelFloat whose range is 0.001 to 10. Texts at the printed
 * range ends are accepted and stored as those floats; values just outside, or beyond what a float
 * can hold, are refused with an "outside its range" message.
 */
#include "DocumentValues.h"

#include "datamodel/DataModelFloat.h"

#include <gtest/gtest.h>

namespace
{
using quorvane::enginerender::setValueFromText;

// A range end as the listing prints it is inside the range, though 0.001 has no exact float.
TEST (DocumentValues, FloatRangeEndsAsPrintedAreInside)
{
    tarvex::DataModelFloat time ("tval", 0.5f, 0.001f, 10.0f, 0.001f);

    struct Case
    {
        const char* text;
        bool accepted;
        float value;
    };
    const Case cases[] = {
        { "0.001", true, 0.001f },
        { "10", true, 10.0f },
        { "0.0009", false, 0.0f },
        { "10.001", false, 0.0f },
        { "1e300", false, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::String error;
        EXPECT_EQ (setValueFromText (time, c.text, error), c.accepted) << error;
        if (c.accepted)
            EXPECT_EQ ((float) time.getValueVar(), c.value);
        else
            EXPECT_TRUE (error.contains ("outside its range")) << error;
    }
}
} // namespace
