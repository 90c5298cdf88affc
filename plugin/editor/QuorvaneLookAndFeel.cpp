/*
 * A dark LookAndFeel_V4 style. The constructor fills the colour table and loads two embedded
 * typefaces, and getTypefaceForFont sends default sans-serif fonts to them by boldness. Most
 * drawing overrides paint only state cues over a picture drawn elsewhere: a pressed or toggled
 * fill, focus outlines, a combo arrow, and a knob's dot and arc. getSliderLayout and
 * createSliderTextBox place the value text inside the knob and hand it to FadingLabelSlider.
 * drawKnobPlate and drawCrossoverGlyph are free-standing painters that callers use with their own
 * Graphics.
 */
#include "QuorvaneLookAndFeel.h"

#include "EditorColours.h"
#include "FadingLabelSlider.h"
#include "processor/EmbeddedFiles.h"

namespace quorvane
{
namespace
{
    // Height of both stored fonts, and the upper bound for text button fonts.
    constexpr float fontHeight = 16.0f;
    // Shared by the pressed fill and the focus outline, so the outline follows the fill's rounded
    // shape.
    constexpr float buttonCornerSize = 12.0f;

    // Top and bottom of the plate's vertical gradient in drawKnobPlate; the rim colour strokes its
    // edge.
    const juce::Colour plateTopColour { 0xff212129 };
    const juce::Colour plateBottomColour { 0xff2e2d37 };
    const juce::Colour plateRimColour { 0xff373841 };

    // Darkened as the editor shows disabled or following controls: each channel / 1.66.
    constexpr float dimAmount = 0.66f;

    // Builds a typeface from the font file bytes held in memory.
    juce::Typeface::Ptr typefaceFrom (const EmbeddedResource& file)
    {
        return juce::Typeface::createSystemTypefaceFor (file.data, static_cast<size_t> (file.size));
    }

    // The outline is inset by 1.5 px with a 1.5 px stroke, and jmax keeps the sizes non-negative
    // for tiny components. For a width of 40, w is 39 and the drawn width is 37, starting at x
    // 1.5.
    void drawFocusOutline (juce::Graphics& g, float width, float height)
    {
        const auto w = juce::jmax (width - 1.0f, 0.0f);
        const auto h = juce::jmax (height - 1.0f, 0.0f);
        g.setColour (colours::focusOutlineColour);
        g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), buttonCornerSize, 1.5f);
    }
} // namespace

QuorvaneLookAndFeel::QuorvaneLookAndFeel()
{
    using juce::Colour;
    // Each pair is a colour id and its colour, applied by the loop below. The ComboBox outline has
    // alpha 00, so it is fully transparent.
    const std::pair<int, Colour> colourTable[] = {
        { juce::TextEditor::backgroundColourId, colours::controlBackgroundColour },
        { juce::TextEditor::textColourId, juce::Colours::white },
        { juce::TextEditor::highlightColourId, colours::greyColour },
        { juce::TextEditor::highlightedTextColourId, juce::Colours::white },
        { juce::TextEditor::outlineColourId, juce::Colours::transparentBlack },
        { juce::TextEditor::focusedOutlineColourId, colours::greyColour },
        { juce::TextEditor::shadowColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxTextColourId, juce::Colours::white },
        { juce::Slider::textBoxBackgroundColourId, colours::controlBackgroundColour },
        { juce::Slider::textBoxHighlightColourId, colours::greyColour },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::Slider::backgroundColourId, colours::controlBackgroundColour },
        { juce::Slider::trackColourId, colours::accentColour },
        { juce::ComboBox::backgroundColourId, colours::controlBackgroundColour },
        { juce::ComboBox::outlineColourId, Colour (0x00ffffff) },
        { juce::Label::backgroundColourId, juce::Colours::transparentBlack },
        { juce::Label::textWhenEditingColourId, juce::Colours::white },
        { juce::Label::outlineColourId, juce::Colours::transparentBlack },
        { juce::CaretComponent::caretColourId, juce::Colours::white },
        { juce::ScrollBar::thumbColourId, Colour (0x88ffffff) },
        { juce::TextButton::buttonColourId, colours::translucentControlBackgroundColour },
        { juce::TextButton::buttonOnColourId, colours::buttonOnColour },
        { juce::TextButton::textColourOffId, colours::textColour },
        { juce::TextButton::textColourOnId, colours::buttonTextOnColour },
    };
    for (const auto& [id, colour] : colourTable)
        setColour (id, colour);

    // Each font is built from its typeface pointer, so the typeface must be loaded first.
    boldTypeface = typefaceFrom (embedded::roboto_bold_ttf);
    boldFont = juce::Font (boldTypeface).withHeight (fontHeight);
    regularTypeface = typefaceFrom (embedded::roboto_regular_ttf);
    regularFont = juce::Font (regularTypeface).withHeight (fontHeight);

    // Default fonts resolved before this look and feel existed would keep the system typeface.
    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr QuorvaneLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only fonts that name the default sans-serif face are redirected; any other name goes to the
    // base class. If the chosen embedded typeface is null, the base class handles the font too.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        if (auto typeface = font.isBold() ? boldTypeface : regularTypeface)
            return typeface;
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

//==============================================================================
void QuorvaneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool, bool shouldDrawButtonAsDown)
{
    // An idle button draws nothing: the background picture has a strip behind each row.
    const auto w = juce::jmax (static_cast<float> (button.getWidth()) - 1.0f, 0.0f);
    // The sizes are one pixel smaller and the shape starts at 0.5, so the 1 px stroke stays inside
    // the bounds.
    const auto h = juce::jmax (static_cast<float> (button.getHeight()) - 1.0f, 0.0f);
    // A toggled-on button looks the same as one held down.
    if (shouldDrawButtonAsDown || button.getToggleState())
    {
        g.setColour (colours::buttonOnColour);
        g.fillRoundedRectangle (0.5f, 0.5f, w, h, buttonCornerSize);
        // The outline uses the ComboBox outline colour; the table above makes it transparent
        // unless a component overrides it.
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle (0.5f, 0.5f, w, h, buttonCornerSize, 1.0f);
    }

    // Passing true also counts focus held by a child component.
    if (button.hasKeyboardFocus (true))
        drawFocusOutline (g, static_cast<float> (button.getWidth()), static_cast<float> (button.getHeight()));
}

juce::Font QuorvaneLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // Toggled buttons use bold text. The height is 60% of the button, capped at 16: a 20 px button
    // gets 12, and a 40 px button gets 16.
    const auto& font = button.getToggleState() ? boldFont : regularFont;
    return font.withHeight (juce::jmin (0.6f * static_cast<float> (buttonHeight), fontHeight));
}

void QuorvaneLookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                                           const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button)
{
    // The image is drawn as usual, and the focus outline goes on top of it.
    juce::LookAndFeel_V4::drawImageButton (g, image, imageX, imageY, imageW, imageH, overlayColour, imageOpacity, button);
    if (button.hasKeyboardFocus (true))
        drawFocusOutline (g, static_cast<float> (button.getWidth()), static_cast<float> (button.getHeight()));
}

//==============================================================================
void QuorvaneLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // The whole box is filled; the button area arguments are ignored.
    const juce::Rectangle<int> area (width, height);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (area);

    if (box.hasKeyboardFocus (true))
    {
        g.setColour (colours::greyColour);
        g.drawRect (area, 2);
    }

    // Boxes 50 px wide or less show text only, with no arrow.
    if (width > 50)
    {
        // Integer halving, so a height of 25 gives 12. The triangle points down: 10 px wide and 6
        // px tall, with its apex 13 px from the right.
        const auto middle = static_cast<float> (height / 2);
        const auto right = static_cast<float> (width);
        juce::Path arrow;
        arrow.addTriangle (right - 18.0f, middle - 3.0f, right - 13.0f, middle + 3.0f, right - 8.0f, middle - 3.0f);
        // The arrow is drawn at half alpha while the box is disabled.
        g.setColour (juce::Colours::white.withAlpha (box.isEnabled() ? 1.0f : 0.5f));
        g.fillPath (arrow);
    }
}

void QuorvaneLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Nothing is drawn while the label's text editor is open.
    if (label.isBeingEdited())
        return;

    auto alphaFactor = label.isEnabled() ? 1.0f : 0.5f;
    auto text = label.getText();
    // An empty label shows its "placeholder" property at half the alpha; a disabled label with a
    // placeholder ends up at 0.25.
    if (text.isEmpty())
    {
        const auto placeholder = label.getProperties()["placeholder"].toString();
        if (placeholder.isNotEmpty())
        {
            text = placeholder;
            alphaFactor *= 0.5f;
        }
    }

    const auto font = getLabelFont (label);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // The number of lines that fit in the area, at least one. An area 40 px high with a 16 px font
    // allows 2 lines.
    const auto maximumLines = juce::jmax (1, static_cast<int> (static_cast<float> (area.getHeight()) / font.getHeight()));

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alphaFactor));
    g.setFont (font);
    g.drawFittedText (text, area, label.getJustificationType(), maximumLines, label.getMinimumHorizontalScale());
}

//==============================================================================
void QuorvaneLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                            juce::Slider::SliderStyle, juce::Slider& slider)
{
    // Only the focus outline is drawn; no track or thumb is painted.
    if (slider.hasKeyboardFocus (true))
    {
        g.setColour (colours::focusOutlineColour);
        g.drawRoundedRectangle (juce::Rectangle<int> (x, y, width, height).reduced (1).toFloat(), 2.0f, 2.0f);
    }
}

void QuorvaneLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                            float startAngle, float endAngle, juce::Slider& slider)
{
    // The geometry follows the height alone. The knob is centred in the width, its top sits at y,
    // and the angle is interpolated linearly: position 0.5 between -2.4 and 2.4 gives 0.
    const auto radius = static_cast<float> (height) / 2.0f;
    const auto centreX = static_cast<float> (x) + static_cast<float> (width) / 2.0f;
    const auto centreY = static_cast<float> (y) + radius;
    const auto angle = startAngle + position * (endAngle - startAngle);

    if (slider.hasKeyboardFocus (true))
    {
        // The focus ring sits at 80% of the radius, with a stroke of 2% of the radius but at least
        // 1 px.
        const auto thickness = juce::jmax (0.02f * radius, 1.0f);
        const auto size = juce::jmax (1.6f * radius - 2.0f * thickness, 0.0f);
        g.setColour (colours::focusOutlineColour);
        g.drawEllipse (centreX - 0.8f * radius + thickness, centreY - 0.8f * radius + thickness, size, size, thickness);
    }

    auto colour = slider.findColour (juce::Slider::trackColourId);
    // A disabled knob draws its dot and arc in the darkened track colour.
    if (! slider.isEnabled())
        colour = colour.darker (dimAmount);
    g.setColour (colour);

    const auto dotDiameter = 0.1f * radius;
    // The angle runs clockwise from twelve o'clock: x follows sin and y follows minus cos. The dot
    // sits at 0.665 of the radius and is 0.1 of the radius wide.
    const juce::Point<float> dotCentre (centreX + 0.665f * radius * std::sin (angle), centreY - 0.665f * radius * std::cos (angle));
    g.fillEllipse (juce::Rectangle<float> (dotDiameter, dotDiameter).withCentre (dotCentre));

    juce::Path arc;
    // The 0.9 proportion leaves only the outer tenth of the disc filled. When the angle equals the
    // start angle the path is empty, and nothing is filled.
    arc.addPieSegment (centreX - radius, static_cast<float> (y), 2.0f * radius, 2.0f * radius, startAngle, angle, 0.9f);
    if (! arc.isEmpty())
        g.fillPath (arc);
}

juce::Label* QuorvaneLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    // Text boxes at least 60 px wide get height 16; narrower ones get 12.
    label->setFont (regularFont.withHeight (slider.getTextBoxWidth() >= 60 ? fontHeight : 12.0f));

    // The value text sits inside the knob: a drag that starts on it turns the knob.
    label->addMouseListener (&slider, false);

    // The label starts at the slider's fade level, rounded to a 0..255 step and clamped. A level
    // of 0.5 gives 128/255, and out-of-range levels clamp to 0 or 1. The label is then handed to
    // the slider.
    if (auto* fading = dynamic_cast<FadingLabelSlider*> (&slider))
    {
        label->setAlpha (static_cast<float> (juce::jlimit (0, 255, juce::roundToInt (fading->getFadeLevel() * 255.0f))) / 255.0f);
        fading->setTextBox (label);
    }
    return label;
}

juce::Font QuorvaneLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    // Popup values use the regular font at height 16.
    return regularFont;
}

juce::Slider::SliderLayout QuorvaneLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const auto width = slider.getWidth();
    const auto height = slider.getHeight();
    // Negative text box sizes are treated as zero.
    const auto boxWidth = juce::jmax (slider.getTextBoxWidth(), 0);
    const auto boxHeight = juce::jmax (slider.getTextBoxHeight(), 0);

    // The value text sits inside the knob: on its centre, or lower for a box "below".
    const auto centreY = slider.getTextBoxPosition() == juce::Slider::TextBoxBelow ? static_cast<int> (height * 0.66)
                                                                                  : static_cast<int> (height * 0.5);
    juce::Slider::SliderLayout layout;
    // The knob fills the whole component. The text box is centred horizontally on centreY: at a
    // height of 100 with TextBoxBelow, centreY is 66, and a 20 px box starts at 56.
    layout.sliderBounds = { 0, 0, width, height };
    layout.textBoxBounds = { width / 2 - boxWidth / 2, centreY - boxHeight / 2, boxWidth, boxHeight };
    return layout;
}

//==============================================================================
void QuorvaneLookAndFeel::drawKnobPlate (juce::Graphics& g, float x, float y, float width, float height,
                                         const juce::String& topText, const juce::String& bandText, bool dimmed) const
{
    // The plate diameter is 0.8 of the height. For a height of 200, the inset is 10 and the
    // diameter is 160, centred on the rectangle's middle.
    const auto inset = 0.05f * height;
    const auto diameter = 0.9f * height - 2.0f * inset;
    const auto plateX = x + width / 2.0f - 0.45f * height + inset;
    const auto plateY = y + height / 2.0f - 0.45f * height + inset;

    g.setGradientFill (juce::ColourGradient::vertical (plateTopColour, plateY, plateBottomColour, plateY + diameter));
    g.fillEllipse (plateX, plateY, diameter, diameter);
    g.setColour (plateRimColour);
    // The rim stroke is a quarter of the inset, at least 1.5 px.
    g.drawEllipse (plateX, plateY, diameter, diameter, juce::jmax (0.25f * inset, 1.5f));

    g.setColour (dimmed ? juce::Colours::white.darker (dimAmount) : juce::Colours::white);
    const auto textCentreX = static_cast<int> (plateX + diameter / 2.0f);
    // The text sizes are fixed and don't scale with the plate. The top text's baseline sits 17.6
    // px below the plate centre, and the band text's baseline 38.4 px above it. An empty string
    // skips its text.
    if (topText.isNotEmpty())
    {
        g.setFont (boldFont.withHeight (64.0f));
        g.drawSingleLineText (topText, textCentreX, static_cast<int> (plateY + diameter / 2.0f + 17.6f), juce::Justification::horizontallyCentred);
    }
    if (bandText.isNotEmpty())
    {
        g.setFont (regularFont.withHeight (32.0f));
        g.drawSingleLineText (bandText, textCentreX, static_cast<int> (plateY + diameter / 2.0f - 38.4f), juce::Justification::horizontallyCentred);
    }
}

void drawCrossoverGlyph (juce::Graphics& g, float x, float y, juce::Colour colour)
{
    // In JUCE, arc angles start at twelve o'clock and run clockwise. One arc leaves the top of a
    // unit circle centred at (0, 1) and bends right; the other leaves the top of a circle centred
    // at (1, 1) and bends left, so the two cross.
    constexpr auto sweep = 0.33f * juce::MathConstants<float>::pi;
    juce::Path slopes;
    // Each arc starts a new subpath, so the two slopes are never joined.
    slopes.addCentredArc (0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, sweep, true);
    slopes.addCentredArc (1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, -sweep, true);
    // Scaling to fit without keeping proportions stretches the glyph into the full 24 x 12 box.
    slopes.applyTransform (slopes.getTransformToScaleToFit (x, y, 24.0f, 12.0f, false));

    g.setColour (colour);
    g.strokePath (slopes, juce::PathStrokeType (2.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace quorvane
