/*
 * Checks the cached background that EditorBackground renders from a BackgroundScene. update draws
 * the picture at twice the scene's size only after an invalidation and hands back a copy scaled
 * for the display. The band character decides whether plates and glows appear. Each test builds
 * the two-band Push scene, calls update, and compares pixels of the returned or cached image, with
 * one image set shared by every test.
 */
#include "editor/EditorBackground.h"
#include "editor/EditorImageSet.h"
#include "editor/QuorvaneLookAndFeel.h"

#include <gtest/gtest.h>

namespace quorvane::test
{
namespace
{
    // Two bands with the "Push" character, where the editor places its controls.
    BackgroundScene twoBandPush()
    {
        // These bounds match the editor's two-band layout. The band knobs sit at x 160 and 448
        // with the crossover between them. The five top knobs are spaced 82 apart from x 197 (197,
        // 279, 361, 443, 525), and the visualizer strip runs along the bottom.
        BackgroundScene scene;
        scene.width = 800;
        scene.height = 600;
        scene.bandIndex = 1;
        scene.character = 1;
        // The third band knob and the second crossover stay empty rectangles, since a two-band
        // layout has neither.
        scene.bandKnobs = { juce::Rectangle<int> (160, 220, 192, 192), juce::Rectangle<int> (448, 220, 192, 192), {} };
        scene.crossoverKnobs = { juce::Rectangle<int> (352, 358, 96, 60), {} };
        for (int i = 0; i < 5; ++i)
            scene.topKnobs[static_cast<size_t> (i)] = { 197 + 82 * i, 16, 78, 60 };
        scene.visualizer = { 48, 424, 704, 140 };
        return scene;
    }

    class EditorBackgroundTest : public ::testing::Test
    {
    protected:
        static const EditorImageSet& images()
        {
            // Built on first use and kept for the rest of the run, so every test works with the
            // same set.
            static const EditorImageSet set;
            return set;
        }

        QuorvaneLookAndFeel lookAndFeel;
        EditorBackground background;
    };
} // namespace

TEST_F (EditorBackgroundTest, RendersOnlyWhenInvalidatedAndRescalesForTheDisplay)
{
    const auto scene = twoBandPush();
    // At scale 1 the returned copy is 800 wide, while the cached picture is 1600 x 1200, twice the
    // scene, and the update clears the dirty flag.
    const auto& scaled = background.update (1.0f, scene, images(), lookAndFeel);
    EXPECT_EQ (scaled.getWidth(), 800);
    EXPECT_EQ (background.getImage().getWidth(), 1600);
    EXPECT_EQ (background.getImage().getHeight(), 1200);
    EXPECT_FALSE (background.isDirty());

    // A mark in the 2x picture survives until the picture is invalidated.
    auto picture = background.getImage();
    // Copies of a juce::Image share their pixel data, so this marks the cached picture itself; any
    // redraw would paint over the red.
    picture.setPixelAt (0, 0, juce::Colours::red);
    background.update (1.0f, scene, images(), lookAndFeel);
    EXPECT_EQ (background.getImage().getPixelAt (0, 0), juce::Colours::red);

    // Another display scale rescales the same picture.
    EXPECT_EQ (background.update (1.5f, scene, images(), lookAndFeel).getWidth(), 1200);
    EXPECT_EQ (background.getImage().getPixelAt (0, 0), juce::Colours::red);

    // Only invalidate makes the next update redraw, which paints over the mark even at the new
    // scale.
    background.invalidate();
    background.update (1.5f, scene, images(), lookAndFeel);
    EXPECT_NE (background.getImage().getPixelAt (0, 0), juce::Colours::red);
}

TEST_F (EditorBackgroundTest, NiceHasNeitherPlateNorGlows)
{
    auto scene = twoBandPush();
    const auto push = background.update (1.0f, scene, images(), lookAndFeel).createCopy();
    scene.character = 0;
    background.invalidate();
    const auto nice = background.update (1.0f, scene, images(), lookAndFeel).createCopy();
    scene.character = 2;
    background.invalidate();
    const auto stress = background.update (1.0f, scene, images(), lookAndFeel).createCopy();

    // Beside the band-1 knob, away from every control, only a glow changes the vertical panel
    // gradient, which the left edge shows untouched.
    const juce::Point<int> besideKnob (150, 300);
    // Under Nice the point equals the left-edge pixel of row 300, so Nice adds nothing there. Push
    // differs from Nice and Stress differs from Push at that point.
    EXPECT_EQ (nice.getPixelAt (besideKnob.x, besideKnob.y), nice.getPixelAt (2, besideKnob.y));
    EXPECT_NE (push.getPixelAt (besideKnob.x, besideKnob.y), nice.getPixelAt (besideKnob.x, besideKnob.y));
    EXPECT_NE (stress.getPixelAt (besideKnob.x, besideKnob.y), push.getPixelAt (besideKnob.x, besideKnob.y));
}

TEST_F (EditorBackgroundTest, NothingBandRelatedBeforeTheFirstModeUpdate)
{
    auto scene = twoBandPush();
    scene.bandIndex = -1;
    scene.character = -1;
    const auto& image = background.update (1.0f, scene, images(), lookAndFeel);
    // (256, 316) is the centre of the band-1 knob (160 + 96, 220 + 96). With band index and
    // character at -1 it must match the plain gradient at the row's left edge.
    EXPECT_EQ (image.getPixelAt (256, 316), image.getPixelAt (2, 316)); // where the band-1 plate would be
}
} // namespace quorvane::test
