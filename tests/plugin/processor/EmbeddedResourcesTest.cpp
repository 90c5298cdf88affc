/*
 * Checks the embedded resource table: 18 PNG pictures, 2 typefaces and 9 mode documents, which
 * must resolve by exact name to the table's own data pointer and size. Unknown names, including
 * null, must give null and a size of 0. Each kind of file is then checked against its format: PNG
 * signature, pixel size and alpha; sfnt header and loading as a typeface; and binary XML layout
 * readable by the framework.
 */
#include "processor/EmbeddedFiles.h"
#include "processor/EmbeddedResources.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>

#include <set>

namespace quorvane
{
namespace
{
    struct ImageEntry
    {
        const char* name;
        int width, height;
    };

    const ImageEntry images[] = {
        { "green15_png", 664, 664 },
        { "green35_png", 664, 664 },
        { "green51_png", 664, 664 },
        { "blue15_png", 648, 648 },
        { "blue35_png", 648, 648 },
        { "blue51_png", 648, 648 },
        { "purple15_png", 640, 640 },
        { "purple35_png", 640, 640 },
        { "purple51_png", 640, 640 },
        { "push_plate_damage_png", 1600, 1200 },
        { "stress_plate_damage_png", 1600, 1200 },
        { "logo_left_png", 98, 47 },
        { "logo_right_png", 240, 46 },
        { "enable_button_png", 48, 48 },
        { "link_button_png", 48, 48 },
        { "link_button_down_png", 48, 48 },
        { "visualizer_palette_png", 140, 840 },
        { "spare_image_png", 1030, 1030 },
    };

    const char* const typefaces[] = { "roboto_regular_ttf", "roboto_bold_ttf" };

    const char* const modeDocuments[] = {
        "mode_1band_nice_bin", "mode_1band_push_bin", "mode_1band_stress_bin",
        "mode_2band_nice_bin", "mode_2band_push_bin", "mode_2band_stress_bin",
        "mode_3band_nice_bin", "mode_3band_push_bin", "mode_3band_stress_bin",
    };

    std::vector<const char*> allNames()
    {
        std::vector<const char*> names;
        for (const auto& image : images)
            names.push_back (image.name);
        names.insert (names.end(), std::begin (typefaces), std::end (typefaces));
        names.insert (names.end(), std::begin (modeDocuments), std::end (modeDocuments));
        return names;
    }

    juce::MemoryBlock find (const char* name)
    {
        int size = -1;
        const auto* data = findEmbeddedResource (name, size);
        // This copies the bytes into a MemoryBlock, so a failed lookup gives an empty block.
        return data == nullptr ? juce::MemoryBlock() : juce::MemoryBlock (data, static_cast<size_t> (size));
    }

    std::uint32_t readLittleEndian32 (const char* bytes)
    {
        return juce::ByteOrder::littleEndianInt (bytes);
    }
} // namespace

TEST (EmbeddedResources, EveryFileResolvesByNameToItsOwnData)
{
    const auto names = allNames();
    // 18 images, 2 typefaces and 9 mode documents make 29 names.
    ASSERT_EQ (names.size(), 29u);
    ASSERT_EQ (getEmbeddedResources().size(), names.size());

    // The table has as many entries as there are distinct names and each name is in it, so no name
    // can be listed twice.
    std::set<std::string> listed;
    for (const auto* resource : getEmbeddedResources())
        listed.insert (resource->name);

    for (const auto* name : names)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (listed.count (name), 1u);

        int size = 0;
        const auto* data = findEmbeddedResource (name, size);
        ASSERT_NE (data, nullptr);
        EXPECT_GT (size, 0);

        const auto entry = std::find_if (getEmbeddedResources().begin(), getEmbeddedResources().end(),
                                         [name] (const auto* r) { return std::strcmp (r->name, name) == 0; });
        ASSERT_NE (entry, getEmbeddedResources().end());
        // The same pointer and size, not merely equal bytes, show that the lookup returns the
        // table's own entry.
        EXPECT_EQ (data, (*entry)->data);
        EXPECT_EQ (size, (*entry)->size);
    }

    // The direct objects are the ones the look-up finds.
    int size = 0;
    EXPECT_EQ (findEmbeddedResource ("logo_left_png", size), embedded::logo_left_png.data);
    EXPECT_EQ (size, embedded::logo_left_png.size);
}

TEST (EmbeddedResources, UnknownNamesFindNothing)
{
    // "green15_qOg" has the same hash as "green15_png" ('q' is one more than 'p', 'O' 31 less
    // than 'n'): the hash alone must not pick a file.
    const char* const unknown[] = { "GREEN15_PNG", "", nullptr, "green15", "green15_png ", "green15_qOg" };
    for (const auto* name : unknown)
    {
        SCOPED_TRACE (name == nullptr ? "null" : name);
        // Starting size at a non-zero value proves that a failed lookup writes 0 itself.
        int size = 1234;
        EXPECT_EQ (findEmbeddedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

TEST (EmbeddedResources, ImagesArePngsOfTheirPixelSizesWithAlpha)
{
    for (const auto& entry : images)
    {
        SCOPED_TRACE (entry.name);
        const auto file = find (entry.name);
        // The size must be at least the 8 signature bytes before memcmp can read them.
        ASSERT_GT (file.getSize(), 8u);
        EXPECT_EQ (std::memcmp (file.getData(), "\x89PNG\r\n\x1a\n", 8), 0);

        juce::MemoryInputStream stream (file, false);
        const auto image = juce::PNGImageFormat().decodeImage (stream);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), entry.width);
        EXPECT_EQ (image.getHeight(), entry.height);
        // The editor run-length codes only ARGB pictures, so every picture keeps its alpha.
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    }
}

TEST (EmbeddedResources, VisualizerPaletteHasAColourForEveryBandMixAndLevel)
{
    const auto file = find ("visualizer_palette_png");
    juce::MemoryInputStream stream (file, false);
    const auto palette = juce::PNGImageFormat().decodeImage (stream);
    ASSERT_TRUE (palette.isValid());

    // The visualiser samples these columns (one per band mix) from row 837 (level 0) up to
    // row 43 (level 127).
    const int columns[] = { 30, 70, 50, 110, 130, 90, 10 };
    for (const auto x : columns)
    {
        SCOPED_TRACE (x);
        // Row 837 must have some alpha and row 43 full alpha, and the top must be brighter than
        // the bottom.
        const auto bottom = palette.getPixelAt (x, 837);
        const auto top = palette.getPixelAt (x, 43);
        EXPECT_GT (bottom.getAlpha(), 0);
        EXPECT_EQ (top.getAlpha(), 255);
        EXPECT_GT (top.getBrightness(), bottom.getBrightness());
        for (const auto other : columns)
        {
            if (other != x)
            {
                // At row 300, no two of the sampled columns may have the same colour.
                EXPECT_NE (palette.getPixelAt (other, 300), palette.getPixelAt (x, 300));
            }
        }
    }
}

TEST (EmbeddedResources, TypefacesLoadFromMemory)
{
    for (const auto* name : typefaces)
    {
        SCOPED_TRACE (name);
        const auto file = find (name);
        ASSERT_GT (file.getSize(), 4u);
        // The bytes 00 01 00 00, read as little-endian, give 0x00000100.
        EXPECT_EQ (readLittleEndian32 (static_cast<const char*> (file.getData())), 0x00000100u); // sfnt 1.0

        const auto typeface = juce::Typeface::createSystemTypefaceFor (file.getData(), file.getSize());
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "Roboto");
    }
}

TEST (EmbeddedResources, ModeDocumentsAreOneLineBinaryXml)
{
    for (const auto* name : modeDocuments)
    {
        SCOPED_TRACE (name);
        const auto file = find (name);
        // The layout is a 4-byte magic, a 4-byte little-endian length, the text, and a trailing
        // zero byte. For example, a 109-byte file has length 109 - 9 = 100 and its text in bytes 8
        // to 107.
        ASSERT_GT (file.getSize(), 9u);
        const auto* bytes = static_cast<const char*> (file.getData());

        EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
        EXPECT_EQ (readLittleEndian32 (bytes + 4), file.getSize() - 9);
        EXPECT_EQ (bytes[file.getSize() - 1], 0);

        // The text leaves out the header and the zero byte at the end.
        const auto text = juce::String::fromUTF8 (bytes + 8, static_cast<int> (file.getSize() - 9));
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Tarvex "));
        // Neither CR nor LF may appear, so the whole document is a single line.
        EXPECT_FALSE (text.containsAnyOf ("\r\n"));
        EXPECT_FALSE (text.containsChar (0));

        // The framework's own reader of this form takes it.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (file.getData(), static_cast<int> (file.getSize()));
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("Tarvex"));
    }
}
} // namespace quorvane
