#pragma once

#include "editor/EditorColours.h"

#include <juce_graphics/juce_graphics.h>

// The editor's pictures, drawn from code so that every pixel is ours and re-running the
// generator gives the same files. Each function returns an ARGB image of the given size.
namespace quorvane::artwork
{
/** A soft halo around a band knob. knobCentre is where the editor's blit puts the knob's centre;
    strength is the halo's peak opacity (0..1). */
juce::Image drawGlow (int size, juce::Colour colour, juce::Point<float> knobCentre, float strength);

/** Cracks, chips and scratches on a transparent plate that covers the whole background;
    severity 0 is light wear, 1 heavy damage. */
juce::Image drawDamagePlate (int width, int height, float severity, std::uint32_t seed);

/** The emblem: a ring with a tail and three rising band bars. */
void drawEmblem (juce::Graphics& g, juce::Rectangle<float> area);

juce::Image drawLeftLogo (int width, int height);
juce::Image drawWordmark (int width, int height, const juce::Typeface::Ptr& boldTypeface);

juce::Image drawEnableButton (int size);
juce::Image drawLinkButton (int size, bool linked);

/** Colour tables of the visualiser: a 20-pixel column per band combination, levels rising from
    the bottom. */
juce::Image drawVisualizerPalette (int width, int height);

juce::Image drawSparePicture (int size, const juce::Typeface::Ptr& boldTypeface);
} // namespace quorvane::artwork
