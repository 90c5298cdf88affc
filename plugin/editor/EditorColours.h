#pragma once

#include <juce_graphics/juce_graphics.h>

// The product's colours: the one place the editor, its look and feel, the visualiser and the
// image generator (tools/images) take them from, so the drawn pictures and the live controls
// always agree. 32-bit ARGB, not premultiplied.
namespace quorvane::colours
{
inline const juce::Colour accentColour { 0xff25dae8 }; // band 1
inline const juce::Colour band2Colour { 0xff00e8a8 };
inline const juce::Colour band3Colour { 0xffd600df };
inline const juce::Colour crossover12Colour { 0xff13e1c8 };
inline const juce::Colour crossover23Colour { 0xff8b97ff };
inline const juce::Colour panelColour { 0xff21222b };
inline const juce::Colour panelLightColour { 0xff30323e }; // the far end of the panel gradients

inline const juce::Colour buttonOnColour { 0xff1d1d28 };
inline const juce::Colour buttonTextOnColour = accentColour;

inline const juce::Colour controlBackgroundColour { 0xff20202c };
inline const juce::Colour translucentControlBackgroundColour { 0x8820202c };
inline const juce::Colour greyColour { 0xff666666 };
inline const juce::Colour textColour { 0xffdadada };
inline const juce::Colour focusOutlineColour { 0x88888888 };
} // namespace quorvane::colours
