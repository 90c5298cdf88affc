/*
 * Encodes an ARGB picture as a run-length stream and blends that stream back into an ARGB image.
 * The constructor copies the pixels into one flat vector. It then emits repeat runs for two or
 * more equal neighbours and literal runs otherwise. blendInto reads the stream with BlitCursor,
 * which tracks the destination position in the picture's row-major order and skips pixels that
 * fall outside the destination. Runs of zero pixels move the cursor ahead by arithmetic alone.
 */
#include "RunLengthImage.h"

#include <cstring>

namespace quorvane
{
namespace
{
    // Copies row by row because a bitmap's line stride may be wider than width x 4 bytes; the
    // result is width x height words with no padding.
    std::vector<std::uint32_t> readPixels (const juce::Image& picture)
    {
        const auto width = static_cast<size_t> (picture.getWidth());
        std::vector<std::uint32_t> pixels (width * static_cast<size_t> (picture.getHeight()));
        const juce::Image::BitmapData bitmap (picture, juce::Image::BitmapData::readOnly);
        for (int row = 0; row < picture.getHeight(); ++row)
            std::memcpy (pixels.data() + static_cast<size_t> (row) * width, bitmap.getLinePointer (row), width * sizeof (std::uint32_t));
        return pixels;
    }

    // Source alpha + 1 weighs the source against the destination; the destination keeps its alpha.
    void blend (std::uint32_t& destination, std::uint32_t source) noexcept
    {
        // Source alpha 255 gives weight 256, so the destination term drops out and the source
        // channel replaces it; alpha 0 gives weight 1, a 1/256 share.
        const auto weight = (source >> 24) + 1;
        auto result = destination & 0xff000000u;
        for (const auto shift : { 0u, 8u, 16u })
        {
            const auto d = (destination >> shift) & 0xffu;
            const auto s = (source >> shift) & 0xffu;
            result |= (((d * (256 - weight) + s * weight) >> 8) & 0xffu) << shift;
        }
        destination = result;
    }

    // Walks the destination in the picture's row-major order from a top-left corner that may lie
    // outside it; pixels outside are only counted.
    class BlitCursor
    {
    public:
        BlitCursor (juce::Image::BitmapData& bitmapToUse, int pictureWidth, int originX, int originY)
            : bitmap (bitmapToUse), width (pictureWidth), x0 (originX), row (originY), column (originX)
        {
        }

        // Rows past the destination's bottom end the walk; the cursor only moves forward.
        bool finished() const noexcept { return row >= bitmap.height; }

        void put (std::uint32_t pixel) noexcept
        {
            if (row >= 0 && column >= 0 && column < bitmap.width)
                blend (reinterpret_cast<std::uint32_t*> (bitmap.getLinePointer (row))[column], pixel);
            advance (1);
        }

        void advance (std::int64_t count) noexcept
        {
            // For example, width 10, doneInRow 7 and count 25 give total 32: three rows down at
            // column x0 + 2. Row is capped at the destination height, so a huge count still
            // finishes.
            const auto total = static_cast<std::int64_t> (doneInRow) + count;
            row = static_cast<int> (juce::jmin<std::int64_t> (row + total / width, bitmap.height));
            doneInRow = static_cast<int> (total % width);
            column = x0 + doneInRow;
        }

    private:
        juce::Image::BitmapData& bitmap;
        const int width, x0;
        int row, column;
        int doneInRow = 0;
    };
} // namespace

RunLengthImage::RunLengthImage (const juce::Image& picture)
{
    if (! picture.isValid() || picture.getFormat() != juce::Image::ARGB)
        return;

    const auto pixels = readPixels (picture);
    const auto count = pixels.size();
    size_t p = 0;
    while (p < count)
    {
        // A run starts only at two equal neighbours, so every repeat count is at least 2.
        if (p + 1 < count && pixels[p + 1] == pixels[p])
        {
            size_t run = 2;
            while (p + run < count && pixels[p + run] == pixels[p])
                ++run;
            data.push_back (repeatFlag | static_cast<std::uint32_t> (run));
            data.push_back (pixels[p]);
            p += run;
        }
        else
        {
            // Up to the next pair of equal neighbours; a lone final pixel is a run of one. Longer
            // literal stretches are split so their count fits the control word.
            size_t run = 0;
            while (p + run + 1 < count && pixels[p + run] != pixels[p + run + 1] && run < maximumLiteralRun)
                ++run;
            run = juce::jmax<size_t> (run, 1);
            data.push_back (static_cast<std::uint32_t> (run));
            data.insert (data.end(), pixels.begin() + static_cast<std::ptrdiff_t> (p), pixels.begin() + static_cast<std::ptrdiff_t> (p + run));
            p += run;
        }
    }

    width = picture.getWidth();
    height = picture.getHeight();
    valid = true;
}

void RunLengthImage::blendInto (juce::Image& destination, int x, int y) const
{
    // Drawing is skipped when the picture starts right of or below the destination; a negative x
    // or y is allowed and clipped pixel by pixel.
    if (! valid || data.empty() || width <= 0 || ! destination.isValid() || destination.getFormat() != juce::Image::ARGB
        || x >= destination.getWidth() || y >= destination.getHeight())
        return;

    juce::Image::BitmapData bitmap (destination, juce::Image::BitmapData::readWrite);
    BlitCursor cursor (bitmap, width, x, y);
    const auto end = data.size();
    size_t i = 0;
    while (i < end && ! cursor.finished())
    {
        const auto control = data[i++];
        // A zero control word, or one with no word after it, ends the stream.
        if (control == 0 || i >= end)
            break;

        if ((control & repeatFlag) != 0)
        {
            const auto count = control & ~repeatFlag;
            const auto pixel = data[i++];
            // A run of zero pixels is skipped in one step instead of being blended pixel by pixel.
            if (pixel == 0)
            {
                cursor.advance (count);
                continue;
            }
            for (std::uint32_t k = 0; k < count && ! cursor.finished(); ++k)
                cursor.put (pixel);
        }
        else
        {
            for (std::uint32_t k = 0; k < control && i < end && ! cursor.finished(); ++k)
                cursor.put (data[i++]);
        }
    }
}
} // namespace quorvane
