/*
 * Checks that choiceText returns the name at an in-range index and an empty string for any index
 * outside the array, including both int extremes.
 */
#include "datamodel/ChoiceText.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarvex::test
{
TEST (ChoiceText, NamesTheIndexAndNothingOutsideTheList)
{
    constexpr std::array<const char*, 3> names { "Peak", "Lo Shelf", "Hi Shelf" };

    EXPECT_EQ (choiceText (names, 0), "Peak");
    EXPECT_EQ (choiceText (names, 2), "Hi Shelf");

    for (const int outside : { -1, 3, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        EXPECT_TRUE (choiceText (names, outside).isEmpty()) << outside;
}
} // namespace tarvex::test
