/*
 * Checks that RunLengthImage turns ARGB pictures into a stream of control words, each carrying a
 * count and possibly repeatFlag, where a repeat is followed by one pixel word and a literal run by
 * count words. A local decoder expands that stream so the result can be compared with the source's
 * stored words. Further tests cover which images are refused, how blendInto weights and clips
 * pixels, and whether EditorImageSet loads each picture at its expected size or leaves an invalid
 * slot.
 */
#include "editor/EditorImageSet.h"
#include "editor/RunLengthImage.h"

#include <gtest/gtest.h>

namespace quorvane::test
{
namespace
{
    // The pixel words an image stores (premultiplied ARGB), row by row.
    std::vector<std::uint32_t> pixelsOf (const juce::Image& image)
    {
        // Words are read through BitmapData rather than getPixelAt, so comparisons see the stored
        // premultiplied values, not the unpremultiplied Colour.
        std::vector<std::uint32_t> pixels;
        const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                pixels.push_back (reinterpret_cast<const juce::PixelARGB*> (bitmap.getPixelPointer (x, y))->getNativeARGB());
        return pixels;
    }

    struct StreamRun
    {
        bool repeat;
        std::uint32_t count;
    };

    // Expands the run stream, recording its runs.
    std::vector<std::uint32_t> decode (const RunLengthImage& image, std::vector<StreamRun>* runs = nullptr)
    {
        std::vector<std::uint32_t> pixels;
        const auto& data = image.getData();
        // Stops on a zero control word or at the end of the data. For example, a stream such as
        // repeatFlag|2, A, 2, B, C decodes to A A B C.
        for (size_t i = 0; i < data.size();)
        {
            const auto control = data[i++];
            if (control == 0)
                break;
            const auto repeat = (control & RunLengthImage::repeatFlag) != 0;
            const auto count = control & ~RunLengthImage::repeatFlag;
            if (runs != nullptr)
                runs->push_back ({ repeat, count });
            for (std::uint32_t k = 0; k < count; ++k)
                pixels.push_back (data[repeat ? i : i + k]);
            // This skips the pixel words of the run just read so that i lands on the next control
            // word.
            i += repeat ? 1 : count;
        }
        return pixels;
    }

    // Few colours, so that runs of both kinds occur; premultiplied as the image stores them.
    juce::Image randomImage (juce::Random& random, int width, int height)
    {
        const juce::Colour palette[] = { juce::Colours::transparentBlack, juce::Colour (0x80402010), juce::Colour (0xff25dae8), juce::Colour (0x01ffffff) };
        juce::Image image (juce::Image::ARGB, width, height, true);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, random.nextInt (3) == 0 ? palette[random.nextInt (4)] : juce::Colour (random.nextInt()));
        return image;
    }

    juce::Image filled (int width, int height, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        image.clear (image.getBounds(), colour);
        return image;
    }
} // namespace

TEST (RunLengthImage, RandomImagesRoundTrip)
{
    // A fixed seed keeps every trial reproducible, with sizes from 1 x 1 up to 40 x 12.
    juce::Random random (0x51f7);
    for (int trial = 0; trial < 60; ++trial)
    {
        const auto image = randomImage (random, 1 + random.nextInt (40), 1 + random.nextInt (12));
        const RunLengthImage encoded (image);
        ASSERT_TRUE (encoded.isValid());
        EXPECT_EQ (encoded.getWidth(), image.getWidth());
        EXPECT_EQ (encoded.getHeight(), image.getHeight());
        EXPECT_EQ (decode (encoded), pixelsOf (image)) << "trial " << trial;
    }
}

TEST (RunLengthImage, RunsOfBothKindsEndWithTheLastPixel)
{
    // 4 x 1: A A B C -> a repeat of two, then literals up to and including the last pixel.
    juce::Image image (juce::Image::ARGB, 4, 1, true);
    image.setPixelAt (0, 0, juce::Colours::red);
    image.setPixelAt (1, 0, juce::Colours::red);
    image.setPixelAt (2, 0, juce::Colours::green);
    image.setPixelAt (3, 0, juce::Colours::blue);

    std::vector<StreamRun> runs;
    EXPECT_EQ (decode (RunLengthImage (image), &runs), pixelsOf (image));
    // Requiring at least two runs ensures front and back are different runs before their kinds are
    // checked.
    ASSERT_GE (runs.size(), 2u);
    EXPECT_TRUE (runs.front().repeat);
    EXPECT_EQ (runs.front().count, 2u);
    EXPECT_FALSE (runs.back().repeat);

    // A single pixel and one colour throughout.
    EXPECT_EQ (decode (RunLengthImage (filled (1, 1, juce::Colours::white))), pixelsOf (filled (1, 1, juce::Colours::white)));
    std::vector<StreamRun> single;
    // The 7 x 3 picture has 21 pixels, and a single run of 21 shows that runs carry on across row
    // ends.
    decode (RunLengthImage (filled (7, 3, juce::Colours::white)), &single);
    ASSERT_EQ (single.size(), 1u);
    EXPECT_EQ (single[0].count, 21u);
}

TEST (RunLengthImage, OnlyArgbPicturesAreEncoded)
{
    // An RGB picture is refused outright and leaves no stream at all.
    const RunLengthImage rgb (juce::Image (juce::Image::RGB, 4, 4, true));
    EXPECT_FALSE (rgb.isValid());
    EXPECT_TRUE (rgb.getData().empty());
    EXPECT_FALSE (RunLengthImage (juce::Image()).isValid());

    auto destination = filled (4, 4, juce::Colours::grey);
    const auto before = pixelsOf (destination);
    // Blending a refused picture, or a default-constructed one, must leave every destination word
    // as it was.
    rgb.blendInto (destination, 0, 0);
    RunLengthImage().blendInto (destination, 0, 0);
    EXPECT_EQ (pixelsOf (destination), before);
}

TEST (RunLengthImage, BlendRules)
{
    // A repeat run of transparent black leaves the destination alone; a literal transparent
    // pixel still blends with weight 1/256; an opaque one replaces colour but not alpha.
    juce::Image source (juce::Image::ARGB, 4, 1, true);
    source.setPixelAt (2, 0, juce::Colour (0xff102030));
    // pixels 0 and 1 form a transparent repeat; 3 is a lone transparent literal after the opaque one
    const RunLengthImage picture (source);

    auto destination = filled (4, 1, juce::Colour (0x80808080));
    picture.blendInto (destination, 0, 0);
    const auto after = pixelsOf (destination);
    // The expected word is taken from a filled 1 x 1 image, so it has the same premultiplied form
    // as the destination.
    const auto original = pixelsOf (filled (1, 1, juce::Colour (0x80808080)))[0];
    EXPECT_EQ (after[0], original);
    EXPECT_EQ (after[1], original);
    // The opaque pixel keeps the destination alpha byte and takes the source colour bytes
    // 0x102030.
    EXPECT_EQ (after[2], (original & 0xff000000u) | 0x102030u);

    // Each colour byte c becomes c * 255 >> 8 while alpha is kept; for example 64 * 255 = 16320,
    // and 16320 >> 8 = 63.
    const auto darkened = [] (std::uint32_t pixel)
    {
        std::uint32_t result = pixel & 0xff000000u;
        for (const auto shift : { 0, 8, 16 })
            result |= ((((pixel >> shift) & 0xffu) * 255u) >> 8) << shift;
        return result;
    };
    EXPECT_EQ (after[3], darkened (original));
}

TEST (RunLengthImage, BlitsAreClippedOnEverySide)
{
    const auto red = filled (4, 4, juce::Colours::red);
    const RunLengthImage picture (red);
    const auto redWord = pixelsOf (red)[0];

    // A 4 x 4 red picture is blitted into a 3 x 3 black image. At (-2, 0), source columns 2 and 3
    // land on destination columns 0 and 1, and rows beyond 2 are cut off. At (2, 2), only source
    // pixel (0, 0) lands, on (2, 2).
    struct Case
    {
        int x, y;
        std::vector<juce::Point<int>> covered; // destination pixels (of a 3 x 3 image) that turn red
    };
    const Case cases[] = {
        { -2, 0, { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }, { 0, 2 }, { 1, 2 } } },
        { 0, -2, { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 0, 1 }, { 1, 1 }, { 2, 1 } } },
        { -3, -3, { { 0, 0 } } },
        { 2, 2, { { 2, 2 } } },
        { 3, 0, {} },
        { 0, 3, {} },
        { -4, 0, {} },
        { 0, -4, {} },
        { -1000000, -1000000, {} },
    };
    for (const auto& c : cases)
    {
        auto destination = filled (3, 3, juce::Colours::black);
        picture.blendInto (destination, c.x, c.y);
        const auto pixels = pixelsOf (destination);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
            {
                const auto expectRed = std::find (c.covered.begin(), c.covered.end(), juce::Point<int> (x, y)) != c.covered.end();
                // The index y * 3 + x follows the row-by-row order of pixelsOf.
                EXPECT_EQ (pixels[static_cast<size_t> (y * 3 + x)] == redWord, expectRed) << "blit at " << c.x << ", " << c.y << ": pixel " << x << ", " << y;
            }
    }
}

TEST (RunLengthImage, BlitIntoAnotherFormatDoesNothing)
{
    const RunLengthImage picture (filled (2, 2, juce::Colours::red));
    juce::Image rgb (juce::Image::RGB, 2, 2, true);
    picture.blendInto (rgb, 0, 0);
    // The RGB destination was created cleared, so black shows it was left untouched.
    EXPECT_EQ (rgb.getPixelAt (0, 0), juce::Colours::black);
}

TEST (EditorImageSet, EveryPictureDecodesAtItsSize)
{
    const EditorImageSet images;
    const auto expectSize = [] (const RunLengthImage& image, int width, int height, const char* what)
    {
        EXPECT_TRUE (image.isValid()) << what;
        EXPECT_EQ (image.getWidth(), width) << what;
        EXPECT_EQ (image.getHeight(), height) << what;
    };
    // These sizes match the pixel sizes listed for the same PNGs in the embedded resource tests.
    for (const auto& glow : images.greenGlows)
        expectSize (glow, 664, 664, "green");
    for (const auto& glow : images.purpleGlows)
        expectSize (glow, 640, 640, "purple");
    for (const auto& glow : images.blueGlows)
        expectSize (glow, 648, 648, "blue");
    for (const auto& plate : images.plates)
        expectSize (plate, 1600, 1200, "plate");
    expectSize (images.leftLogo, 98, 47, "left logo");
    expectSize (images.rightLogo, 240, 46, "right logo");
}

TEST (EditorImageSet, AMissingPictureIsAnEmptySlot)
{
    // "roboto_regular_ttf" names an existing resource that is a typeface, not a picture, so it
    // must still give an invalid image.
    for (const auto* name : { "no_such_png", "", "roboto_regular_ttf" })
    {
        const auto image = EditorImageSet::loadNamedImage (name);
        EXPECT_FALSE (image.isValid()) << name;
    }
    EXPECT_FALSE (EditorImageSet::loadNamedImage (nullptr).isValid());
}
} // namespace quorvane::test
