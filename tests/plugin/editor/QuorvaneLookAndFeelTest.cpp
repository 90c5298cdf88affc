/*
 * Checks the look and feel's fonts, slider layout and drawing by rendering into off-screen ARGB
 * images and counting pixels that match a colour or alpha test. The fixture holds one
 * QuorvaneLookAndFeel, and each test draws knobs, buttons, glyphs and knob plates through it, so
 * results depend only on its code and the component state passed in. Knob drawing goes through
 * drawKnob, which takes the rotary angles from the slider itself, and pixel checks go through
 * countPixels. The focus test needs a shown window and skips itself when keyboard focus does not
 * arrive.
 */
#include "editor/EditorColours.h"
#include "editor/FadingLabelSlider.h"
#include "editor/QuorvaneLookAndFeel.h"
#include "plugin/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace quorvane::test
{
namespace
{
    class LookAndFeelTest : public ::testing::Test
    {
    protected:
        // A knob of the editor's kind drawn by the look and feel into a transparent image.
        juce::Image drawKnob (juce::Slider& knob, float position, int size = 96)
        {
            // The image starts cleared to transparent, so any pixel with alpha above zero was
            // drawn by the look and feel.
            juce::Image image (juce::Image::ARGB, size, size, true);
            juce::Graphics g (image);
            // The start and end angles come from the knob's own rotary parameters, so the drawing
            // spans the same angles the slider uses.
            const auto parameters = knob.getRotaryParameters();
            lookAndFeel.drawRotarySlider (g, 0, 0, size, size, position, parameters.startAngleRadians, parameters.endAngleRadians, knob);
            return image;
        }

        // Visits every pixel once and counts those the predicate accepts; an empty image gives 0.
        static int countPixels (const juce::Image& image, std::function<bool (juce::Colour)> predicate)
        {
            int count = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    count += predicate (image.getPixelAt (x, y)) ? 1 : 0;
            return count;
        }

        QuorvaneLookAndFeel lookAndFeel;
    };
} // namespace

TEST_F (LookAndFeelTest, TextButtonFontFollowsTheButtonHeightUpTo16)
{
    juce::TextButton button ("1-Band");
    // At 24 pixels the font is 14.4, which is 0.6 of the height; at 40 pixels the same share would
    // be 24, so 16 acts as the cap.
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 40).getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 24).getHeight(), 14.4f);

    // Bold while toggled on.
    EXPECT_EQ (lookAndFeel.getTextButtonFont (button, 40).getTypefacePtr(), lookAndFeel.getRegularFont().getTypefacePtr());
    // Toggling without notification changes only the state that the font choice reads.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (lookAndFeel.getTextButtonFont (button, 40).getTypefacePtr(), lookAndFeel.getBoldFont().getTypefacePtr());
}

TEST_F (LookAndFeelTest, DefaultFontsAreTheEmbeddedRoboto)
{
    EXPECT_EQ (lookAndFeel.getRegularFont().getTypefacePtr()->getName(), "Roboto");
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (14.0f)), lookAndFeel.getRegularFont().getTypefacePtr());
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (14.0f, juce::Font::bold)), lookAndFeel.getBoldFont().getTypefacePtr());
}

TEST_F (LookAndFeelTest, SliderTextBoxSitsInsideTheKnob)
{
    struct Case
    {
        int width, height;
        juce::Slider::TextEntryBoxPosition position;
        int boxWidth;
        juce::Rectangle<int> expected;
        float fontHeight;
    };
    // Each box is centred across the width: (78 − 48) / 2 = 15, (192 − 60) / 2 = 66 and (64 − 48)
    // / 2 = 8. The box sits at 20 from the top when above and at 116 when below, and its font
    // grows from 12 to 16 on the larger knob.
    const Case cases[] = {
        { 78, 60, juce::Slider::TextBoxAbove, 48, { 15, 20, 48, 20 }, 12.0f },
        { 192, 192, juce::Slider::TextBoxBelow, 60, { 66, 116, 60, 20 }, 16.0f },
        { 64, 60, juce::Slider::TextBoxAbove, 48, { 8, 20, 48, 20 }, 12.0f },
    };
    for (const auto& c : cases)
    {
        juce::Slider knob (juce::Slider::RotaryVerticalDrag, c.position);
        knob.setLookAndFeel (&lookAndFeel);
        knob.setTextBoxStyle (c.position, false, c.boxWidth, 20);
        knob.setSize (c.width, c.height);
        const auto layout = lookAndFeel.getSliderLayout (knob);
        // The rotary area keeps the whole component, so the text box is laid over the knob instead
        // of taking space from it.
        EXPECT_EQ (layout.sliderBounds, knob.getLocalBounds());
        EXPECT_EQ (layout.textBoxBounds, c.expected) << c.width << " x " << c.height;

        // The returned label is held by the test and deleted at the end of each case.
        const std::unique_ptr<juce::Label> box (lookAndFeel.createSliderTextBox (knob));
        EXPECT_FLOAT_EQ (box->getFont().getHeight(), c.fontHeight);
        knob.setLookAndFeel (nullptr);
    }
}

TEST_F (LookAndFeelTest, DisabledKnobDrawsItsTrackColourDarkened)
{
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setColour (juce::Slider::trackColourId, colours::accentColour);

    // Builds a predicate that matches one exact ARGB value, so blended edge pixels never count.
    const auto isColour = [] (juce::uint32 argb) { return [argb] (juce::Colour c) { return c.getARGB() == argb; }; };
    const auto enabled = drawKnob (knob, 0.7f);
    // More than 50 pixels must carry the enabled track colour exactly.
    EXPECT_GT (countPixels (enabled, isColour (0xff25dae8)), 50);

    knob.setEnabled (false);
    const auto disabled = drawKnob (knob, 0.7f);
    // When disabled, a different value must appear and the enabled one must vanish entirely, so
    // the whole track is recoloured and not overlaid.
    EXPECT_GT (countPixels (disabled, isColour (0xff16838b)), 50);
    EXPECT_EQ (countPixels (disabled, isColour (0xff25dae8)), 0);
}

TEST_F (LookAndFeelTest, KnobAtItsMinimumDrawsOnlyTheDot)
{
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    // Position 0 gives the value arc zero length, so any ink must belong to the dot.
    const auto image = drawKnob (knob, 0.0f);

    // The dot: diameter 0.1 R = 4.8 pixels at 0.665 R from the centre, towards the start angle.
    const auto radius = 48.0f;
    const auto start = knob.getRotaryParameters().startAngleRadians;
    // JUCE angles run clockwise from twelve o'clock, hence sin for x and minus cos for y around
    // the centre (48, 48) of the 96-pixel image.
    const juce::Point<float> dot (48.0f + 0.665f * radius * std::sin (start), 48.0f - 0.665f * radius * std::cos (start));
    int inked = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                ++inked;
                // Pixel centres are measured. The 4-pixel tolerance covers the 2.4-pixel dot
                // radius plus antialiasing.
                EXPECT_LT (dot.getDistanceFrom ({ x + 0.5f, y + 0.5f }), 4.0f) << x << ", " << y;
            }
    // Guards against a blank image, which would pass the loop without checking anything.
    EXPECT_GT (inked, 0);
}

TEST_F (LookAndFeelTest, FocusedControlsDrawTheFocusOutline)
{
    QUORVANE_SKIP_WITHOUT_DISPLAY();
    juce::Component window;
    window.setSize (200, 100);
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setColour (juce::Slider::trackColourId, colours::accentColour);
    knob.setBounds (0, 0, 96, 96);
    juce::TextButton button ("1-Band");
    button.setBounds (100, 0, 100, 40);
    // Both controls accept focus and sit side by side in one window, so focus can move between
    // them.
    for (auto* control : { static_cast<juce::Component*> (&knob), static_cast<juce::Component*> (&button) })
    {
        control->setWantsKeyboardFocus (true);
        window.addAndMakeVisible (control);
    }
    // The window stays on the desktop until the test ends, because grabbing keyboard focus needs a
    // showing component.
    const OnDesktop shown (window);

    // The knob at its minimum draws only its coloured dot, an idle button nothing at all: grey
    // ink is the outline.
    const auto isGrey = [] (juce::Colour c) { return c.getAlpha() > 0 && c.getRed() == c.getGreen() && c.getGreen() == c.getBlue(); };
    const auto drawButton = [this, &button]
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        // The button is neither highlighted nor down, so only a focus outline could add grey ink.
        lookAndFeel.drawButtonBackground (g, button, {}, false, false);
        return image;
    };
    // Before any focus, neither control draws grey.
    EXPECT_EQ (countPixels (drawKnob (knob, 0.0f), isGrey), 0);
    EXPECT_EQ (countPixels (drawButton(), isGrey), 0);

    knob.grabKeyboardFocus();
    // When the grab does not take, the test skips instead of failing.
    if (! knob.hasKeyboardFocus (true))
        GTEST_SKIP() << "the window got no keyboard focus";
    // The focused knob gains more than 100 grey pixels, while the unfocused button stays free of
    // grey.
    EXPECT_GT (countPixels (drawKnob (knob, 0.0f), isGrey), 100);
    EXPECT_EQ (countPixels (drawButton(), isGrey), 0);

    button.grabKeyboardFocus();
    // Moving focus to the button removes the knob's outline and draws the button's.
    EXPECT_EQ (countPixels (drawKnob (knob, 0.0f), isGrey), 0);
    EXPECT_GT (countPixels (drawButton(), isGrey), 100);
}

TEST_F (LookAndFeelTest, CrossoverGlyphStaysInItsBox)
{
    juce::Image image (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (image);
        // The glyph's origin is (8, 9). The accepted rectangle is the 24 × 12 box grown by 2 on
        // each side, which gives (6, 7, 28, 16).
        drawCrossoverGlyph (g, 8.0f, 9.0f, colours::crossover12Colour);
    }
    // Within the 24 x 12 box and half the line width around it.
    int inked = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                ++inked;
                EXPECT_TRUE (juce::Rectangle<int> (6, 7, 28, 16).contains (x, y)) << x << ", " << y;
            }
    // More than 30 inked pixels show that the glyph was drawn at all.
    EXPECT_GT (inked, 30);
}

TEST_F (LookAndFeelTest, DimmedKnobPlateTextIsDarker)
{
    const auto plate = [this] (bool dimmed)
    {
        juce::Image image (juce::Image::ARGB, 384, 384, true);
        juce::Graphics g (image);
        // The same plate is drawn twice at 384 pixels, once normal and once dimmed.
        lookAndFeel.drawKnobPlate (g, 0.0f, 0.0f, 384.0f, 384.0f, "PUSH", "LOW", dimmed);
        return image;
    };
    const auto isWhite = [] (juce::Colour c) { return c.getARGB() == 0xffffffff; };
    EXPECT_GT (countPixels (plate (false), isWhite), 100);
    // Any pure white pixel in the dimmed plate fails the test, so dimming must reach every text
    // pixel.
    EXPECT_EQ (countPixels (plate (true), isWhite), 0);
}

TEST_F (LookAndFeelTest, FadingSliderTextBoxTakesTheFadeLevel)
{
    FadingLabelSlider fading;
    fading.setLookAndFeel (&lookAndFeel);
    fading.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    fading.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);

    // The test takes the slider's first child as its text box label and stops if the cast fails.
    auto* box = dynamic_cast<juce::Label*> (fading.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    // A fading slider starts with its text hidden.
    EXPECT_EQ (box->getAlpha(), 0.0f);

    // Turning fading off makes the text fully visible, and a new text box keeps that.
    fading.setFading (false);
    EXPECT_EQ (box->getAlpha(), 1.0f);
    // Changing the text box style makes the slider build a new label, so the pointer is fetched
    // again.
    fading.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 48, 20);
    box = dynamic_cast<juce::Label*> (fading.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getAlpha(), 1.0f);

    // The slider forgets a text box that goes away.
    fading.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fading.setFading (true);
    // The tick runs with fading back on and no text box present. Reaching the next line shows that
    // the tick leaves the removed label alone.
    fading.timerCallback();
    fading.setLookAndFeel (nullptr);
}
} // namespace quorvane::test
