/*
 * Decodes the embedded background pictures once into run-length images, each into its fixed slot;
 * a resource that is missing, empty or not decodable leaves an invalid image there.
 */
#include "EditorImageSet.h"

#include "processor/EmbeddedFiles.h"

namespace quorvane
{
namespace
{
    RunLengthImage decodeImage (const char* data, int size)
    {
        // A null pointer or a size of zero or less gives an invalid image without trying to
        // decode.
        if (data == nullptr || size <= 0)
            return {};
        return RunLengthImage (juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size)));
    }

    template <size_t N>
    void loadNamedImages (std::array<RunLengthImage, N>& slots, const std::array<const char*, N>& names)
    {
        for (size_t i = 0; i < N; ++i)
            slots[i] = EditorImageSet::loadNamedImage (names[i]);
    }
} // namespace

EditorImageSet::EditorImageSet()
{
    // The order of names fixes the glow index: 0 for "15", 1 for "35", 2 for "51".
    loadNamedImages (greenGlows, { "green15_png", "green35_png", "green51_png" });
    loadNamedImages (blueGlows, { "blue15_png", "blue35_png", "blue51_png" });
    loadNamedImages (purpleGlows, { "purple15_png", "purple35_png", "purple51_png" });
    // Plate 0 belongs to character 1 and plate 1 to character 2.
    loadNamedImages (plates, { "push_plate_damage_png", "stress_plate_damage_png" });
    leftLogo = decode (embedded::logo_left_png);
    rightLogo = decode (embedded::logo_right_png);
}

RunLengthImage EditorImageSet::loadNamedImage (const char* name)
{
    int size = 0;
    const auto* data = findEmbeddedResource (name, size);
    return decodeImage (data, size);
}

RunLengthImage EditorImageSet::decode (const EmbeddedResource& file)
{
    return decodeImage (file.data, file.size);
}
} // namespace quorvane
