#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace quorvane
{
class EditorImageSet;
class QuorvaneLookAndFeel;

/** What the editor's background picture shows: the band layout, the character, the link states
    and where the knobs and the visualiser stand (editor pixels). */
struct BackgroundScene
{
    int width = 0;
    int height = 0;
    int bandIndex = -1; // 0, 1, 2 = one, two, three bands; below 0 before the first mode update
    int character = -1; // 0 "Nice", 1 "Push", 2 "Stress"
    bool link12 = false;
    bool link23 = false;
    std::array<juce::Rectangle<int>, 3> bandKnobs;
    std::array<juce::Rectangle<int>, 2> crossoverKnobs;
    std::array<juce::Rectangle<int>, 5> topKnobs;
    juce::Rectangle<int> visualizer;
};

/** The editor's static picture, rendered at twice the editor's size only when it changes, and a
    copy scaled to the display's physical pixels, which is what the editor paints.
*/
class EditorBackground
{
public:
    /** The picture must be rendered again (band layout, character or a link changed). */
    void invalidate() noexcept { dirty = true; }
    bool isDirty() const noexcept { return dirty; }

    /** Brings both images up to date for a context of the given physical pixel scale and returns
        the scaled one. */
    const juce::Image& update (float physicalScale, const BackgroundScene&, const EditorImageSet&, const QuorvaneLookAndFeel&);

    const juce::Image& getImage() const noexcept { return image; }

private:
    void draw (const BackgroundScene&, const EditorImageSet&, const QuorvaneLookAndFeel&);

    juce::Image image; // 2x
    juce::Image scaledImage;
    bool dirty = true;
};
} // namespace quorvane
