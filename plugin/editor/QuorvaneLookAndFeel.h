#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{
/** The editor's dark style: the standard controls' colours, the embedded Roboto typefaces, the
    rotary knob's value arc and dot (the knob body is part of the background picture), text and
    image button backgrounds, fading slider text boxes and the labels; plus the knob plate that
    the background renderer draws. One instance serves every open editor (shared through
    juce::SharedResourcePointer) and is made the framework's default while it exists.
*/
class QuorvaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QuorvaneLookAndFeel();

    /** Roboto Regular and Bold at height 16. */
    const juce::Font& getRegularFont() const noexcept { return regularFont; }
    const juce::Font& getBoldFont() const noexcept { return boldFont; }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    /** The round plate under a knob, centred on the given rectangle (whose height sets its size),
        with the band name above "PUSH"; the texts are darkened when the knob only follows another.
        Sized for a target drawn at twice the editor's scale. */
    void drawKnobPlate (juce::Graphics&, float x, float y, float width, float height,
                        const juce::String& topText, const juce::String& bandText, bool dimmed) const;

private:
    juce::Typeface::Ptr regularTypeface, boldTypeface;
    juce::Font regularFont, boldFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneLookAndFeel)
};

/** Two crossing filter slopes in a 24 x 12 box at (x, y): the sign under a crossover knob. */
void drawCrossoverGlyph (juce::Graphics&, float x, float y, juce::Colour);
} // namespace quorvane
