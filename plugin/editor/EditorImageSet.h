#pragma once

#include "RunLengthImage.h"

#include <array>

namespace quorvane
{
struct EmbeddedResource;

/** The decoded pictures of the editor's background, once for all open editors (shared through
    juce::SharedResourcePointer: made with the first editor, deleted with the last).

    Every picture has a fixed slot; one that is missing or does not decode stays an invalid image,
    which blits nothing, so a lookup by position always finds the picture it asks for.
*/
class EditorImageSet
{
public:
    EditorImageSet();

    // Glows behind the band knobs, by peak strength: the "15", "35" and "51" pictures; the
    // background uses entry [character] ("35" for "Push", "51" for "Stress").
    std::array<RunLengthImage, 3> greenGlows;  // band 2, 664 x 664
    std::array<RunLengthImage, 3> purpleGlows; // band 3, 640 x 640
    std::array<RunLengthImage, 3> blueGlows;   // band 1, 648 x 648

    // The damage plates of "Push" and "Stress", 1600 x 1200 (the whole background at 2x).
    std::array<RunLengthImage, 2> plates;

    RunLengthImage leftLogo;  // 98 x 47
    RunLengthImage rightLogo; // 240 x 46

    /** The embedded picture called name, run-length coded; invalid when it is missing or does
        not decode. */
    static RunLengthImage loadNamedImage (const char* name);

    /** The picture in an embedded file; invalid when it does not decode. */
    static RunLengthImage decode (const EmbeddedResource& file);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorImageSet)
};
} // namespace quorvane
