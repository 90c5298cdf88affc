#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace quorvane
{
/** A picture as a run-length coded stream of its premultiplied ARGB pixel words, row by row, that
    blends quickly into an image and skips fully transparent runs in one step.

    Stream: a control word 0x80000000 | n (n >= 2) is followed by one pixel repeated n times; a
    control word n in 1..0xffffff by n literal pixels. A control word 0 or the end of the data
    ends the stream.
*/
class RunLengthImage
{
public:
    static constexpr std::uint32_t repeatFlag = 0x80000000u;
    static constexpr std::uint32_t maximumLiteralRun = 0x00ffffffu;

    RunLengthImage() = default;

    /** Encodes an ARGB picture; any other format leaves the object invalid and empty. */
    explicit RunLengthImage (const juce::Image& picture);

    /** Blends the picture into an ARGB image with its top left at (x, y): each channel becomes
        (d x (256 - a) + s x a) >> 8 with a = source alpha + 1; the destination's alpha stays.
        Pixels outside the destination are skipped; runs of fully transparent black only
        advance. Does nothing when invalid or empty, or for another destination format. */
    void blendInto (juce::Image& destination, int x, int y) const;

    bool isValid() const noexcept { return valid; }
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    const std::vector<std::uint32_t>& getData() const noexcept { return data; }

private:
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> data;
    bool valid = false;
};
} // namespace quorvane
