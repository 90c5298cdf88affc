#pragma once

#include "processor/EmbeddedFiles.h"

#include <juce_core/juce_core.h>

#include <vector>

// The nine mode documents and the wiring they are designed with, shared by the tests of the
// stored documents and of the documents as the engine holds them after a load.
namespace quorvane::test
{
struct ModeDocumentInfo
{
    const char* title;
    int bands;
    const char* character;
    const EmbeddedResource& file;
};

inline const ModeDocumentInfo modeDocuments[] = {
    { "1-Band Nice", 1, "Nice", embedded::mode_1band_nice_bin },
    { "1-Band Push", 1, "Push", embedded::mode_1band_push_bin },
    { "1-Band Stress", 1, "Stress", embedded::mode_1band_stress_bin },
    { "2-Band Nice", 2, "Nice", embedded::mode_2band_nice_bin },
    { "2-Band Push", 2, "Push", embedded::mode_2band_push_bin },
    { "2-Band Stress", 2, "Stress", embedded::mode_2band_stress_bin },
    { "3-Band Nice", 3, "Nice", embedded::mode_3band_nice_bin },
    { "3-Band Push", 3, "Push", embedded::mode_3band_push_bin },
    { "3-Band Stress", 3, "Stress", embedded::mode_3band_stress_bin },
};

inline const juce::String bandWords[] = { "Low", "Mid", "High" };

// One assignment as text: "source[ x secondary] -> unit.key amount".
inline juce::String describeAssignment (const juce::String& source, const juce::String& secondary, const juce::String& target,
                                        double amount)
{
    return source + (secondary.isEmpty() ? juce::String() : " x " + secondary) + " -> " + target + " " + juce::String (amount, 3);
}

// The assignments of a band count in stored order. Per band: each follower, scaled by the band's
// push, pulls its gain stage down, and the push raises both stages; then the denoise shelves,
// the clipper and the input gains.
inline std::vector<juce::String> designedAssignments (int bands)
{
    std::vector<juce::String> expected;
    for (int b = 0; b < bands; ++b)
        for (const auto* stage : { "1", "2" })
            expected.push_back (describeAssignment ("EnvFol " + juce::String (stage) + " " + bandWords[b], "Push " + juce::String (b + 1),
                                                    "Gain " + bandWords[b] + " " + stage + ".gain", -1.0));
    for (int b = 0; b < bands; ++b)
        for (const auto* stage : { "1", "2" })
            expected.push_back (describeAssignment ("Push " + juce::String (b + 1), {}, "Gain " + bandWords[b] + " " + stage + ".gain", 1.0));
    expected.push_back (describeAssignment ("EF DN HP", "Denoise", "DN LP.gain", 0.5));
    expected.push_back (describeAssignment ("Denoise", {}, "DN LP.gain", -0.5));
    expected.push_back (describeAssignment ("EF DN LP", "Denoise", "DN HP.gain", 0.5));
    expected.push_back (describeAssignment ("Denoise", {}, "DN HP.gain", -0.5));
    expected.push_back (describeAssignment ("Clipper", {}, "Distortion.ingain", 0.192));
    for (int b = 0; b < bands; ++b)
        expected.push_back (describeAssignment ("In Gain", {}, bands == 1 ? "Input Gain.gain" : "Gain In.gain", 1.0));
    return expected;
}
} // namespace quorvane::test
