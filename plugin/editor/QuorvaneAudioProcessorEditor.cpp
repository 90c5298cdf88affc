/*
 * Builds and runs the plug-in window. The constructor binds each knob and button to a host or
 * internal parameter through attachments, styles it, and registers the editor to listen to the
 * link buttons, the leading band knobs and the mode attachment. resized places the fixed controls,
 * then updateBandLayout shows one to three band knobs with crossovers and links between them and
 * calls updateLinkedKnobs, which swaps each linked band knob for a disabled follower.
 * sliderValueChanged keeps followers at the leading knob's value plus the stored link offsets, and
 * buttonClicked writes those offsets when the user switches a link. Mode and link changes
 * invalidate the cached background, which paint scales onto the window.
 */
#include "QuorvaneAudioProcessorEditor.h"

#include "EditorColours.h"
#include "processor/EmbeddedFiles.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterText.h"
#include "processor/QuorvaneAudioProcessor.h"

namespace quorvane
{
namespace
{
    namespace ids = ParameterIds;

    // Band knobs are square and share one top edge; updateBandLayout derives the link button and
    // crossover positions from their bounds.
    constexpr int bandKnobSize = 192;
    constexpr int bandKnobY = 220;
    // Link buttons are square and centred both in the gap between two band knobs and on the knobs'
    // vertical middle.
    constexpr int linkButtonSize = 24;

    // Decodes an embedded image from memory, detecting the format from its bytes; data that cannot
    // be decoded gives a null image.
    juce::Image loadImage (const EmbeddedResource& file)
    {
        return juce::ImageFileFormat::loadFrom (file.data, static_cast<size_t> (file.size));
    }

    // Full strength while on (down or toggled), dimmed while off, lighter under the mouse.
    void setButtonImages (juce::ImageButton& button, const juce::Image& normal, const juce::Image& down)
    {
        // A default-constructed Colour is fully transparent, so no state gets a tinted overlay.
        const juce::Colour noOverlay;
        // No resizing of the button to the image; images are rescaled to the button with
        // proportions kept; opacities are 0.33 normal, 0.66 hover and 1.0 down; an alpha threshold
        // of 0 makes the whole button clickable, not only its opaque pixels.
        button.setImages (false, true, true, normal, 0.33f, noOverlay, normal, 0.66f, noOverlay, down, 1.0f, noOverlay, 0.0f);
    }

    // Title and description are what accessibility clients such as screen readers announce for the
    // control.
    void setAccessibleText (juce::Component& component, const juce::String& title, const juce::String& description)
    {
        component.setTitle (title);
        component.setDescription (description);
    }

    // All knobs are rotary and turned by dragging vertically. The text box is 20 px high and
    // editable, because false means not read-only. The last four arguments feed
    // FadingLabelSlider's key stepping.
    void setUpKnob (FadingLabelSlider& knob, juce::Slider::TextEntryBoxPosition textBox, int textBoxWidth,
                    bool fading, float stepMultiplier, bool proportionalSteps, double minimumStep)
    {
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (textBox, false, textBoxWidth, 20);
        knob.setFading (fading);
        knob.keyStepping = true;
        knob.stepMultiplier = stepMultiplier;
        knob.proportionalSteps = proportionalSteps;
        knob.minimumStep = minimumStep;
    }

    // Labels let clicks pass through to what lies behind them, so a click on a label lands on the
    // editor and its mouseDown drops focus.
    void setUpLabel (juce::Label& label, const juce::Font& font, juce::Justification justification)
    {
        label.setJustificationType (justification);
        label.setFont (font);
        label.setInterceptsMouseClicks (false, false);
    }

    // Buttons sharing a radio group id switch each other off when one is switched on. The
    // constructor gives each group its own id, 1 to 4, so the groups stay independent.
    template <size_t N>
    void setUpRadioButtons (juce::Component& parent, std::array<juce::TextButton, N>& buttons, int groupId,
                            const std::array<const char*, N>& texts)
    {
        for (size_t i = 0; i < N; ++i)
        {
            parent.addAndMakeVisible (buttons[i]);
            buttons[i].setRadioGroupId (groupId);
            buttons[i].setButtonText (texts[i]);
            buttons[i].setClickingTogglesState (true);
        }
    }

    // The pointers point into the editor's own member arrays, so they stay valid for as long as
    // the attachments that receive them.
    template <size_t N>
    juce::Array<juce::Button*> buttonsOf (std::array<juce::TextButton, N>& buttons)
    {
        juce::Array<juce::Button*> result;
        for (auto& button : buttons)
            result.add (&button);
        return result;
    }

    // Band names of a layout, low to high, for the accessible texts.
    juce::StringArray bandNames (int numBands)
    {
        if (numBands == 2)
            return { "Low", "High" };
        if (numBands == 3)
            return { "Low", "Mid", "High" };
        // Any other count gives an empty list. updateBandLayout only indexes the names when there
        // are two or three bands.
        return {};
    }
} // namespace

// Members are built in declaration order, and the controls are declared before the attachments.
// Each control therefore exists when its attachment binds it. Link, mode, oversampling and
// linear-phase use the internal parameter set; all others use the host set.
QuorvaneAudioProcessorEditor::QuorvaneAudioProcessorEditor (QuorvaneAudioProcessor& processor, ProcessorSharedState& state)
    : juce::AudioProcessorEditor (processor),
      sharedState (state),
      clipperAttachment (hostParameter (ids::clipper), clipperKnob),
      inputGainAttachment (hostParameter (ids::inputGain), inputGainKnob),
      wetGainAttachment (hostParameter (ids::wetGain), wetGainKnob),
      denoiseAttachment (hostParameter (ids::denoise), denoiseKnob),
      dryGainAttachment (hostParameter (ids::dryGain), dryGainKnob),
      enableAttachment (hostParameter (ids::enable), enableButton),
      link12Attachment (internalParameter (ids::band12Link), link12Button),
      link23Attachment (internalParameter (ids::band23Link), link23Button),
      modeAttachment (internalParameter (ids::mode), buttonsOf (bandCountButtons), buttonsOf (characterButtons)),
      oversamplingAttachment (internalParameter (ids::oversampling), buttonsOf (oversamplingButtons)),
      linearPhaseAttachment (internalParameter (ids::linearPhase), buttonsOf (linearPhaseButtons)),
      band1Attachment (hostParameter (ids::band1Push), band1Knob),
      band2Attachment (hostParameter (ids::band2Push), band2Knob),
      band3Attachment (hostParameter (ids::band3Push), band3Knob),
      crossover12Attachment (hostParameter (ids::band12Crossover), crossover12Knob),
      crossover23Attachment (hostParameter (ids::band23Crossover), crossover23Knob),
      visualizer (state)
{
    // As the desktop default, this look and feel draws every component that has none of its own,
    // including these children.
    juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel.get());

    const auto& regularFont = lookAndFeel->getRegularFont();
    const auto& boldFont = lookAndFeel->getBoldFont();

    // The global knobs: steps of 1 % (0.001 x 10 in value; 0.0001 x 100 of the gains' travel).
    struct TopKnob
    {
        FadingLabelSlider& knob;
        juce::Label& label;
        const char* id;
        const char* text;
        bool gain;
    };
    const TopKnob topKnobs[] = {
        { clipperKnob, clipperLabel, ids::clipper, "Clipper", false },
        { inputGainKnob, inputGainLabel, ids::inputGain, "Input Gain", true },
        { wetGainKnob, wetGainLabel, ids::wetGain, "Wet Gain", true },
        { denoiseKnob, denoiseLabel, ids::denoise, "Denoise", false },
        { dryGainKnob, dryGainLabel, ids::dryGain, "Dry Gain", true },
    };
    for (const auto& top : topKnobs)
    {
        addAndMakeVisible (top.knob);
        // Top knobs never fade: their value text stays visible in a 48 px box above the knob. Gain
        // knobs step in proportion of their travel; the others step in value.
        setUpKnob (top.knob, juce::Slider::TextBoxAbove, 48, false, top.gain ? 100.0f : 10.0f, top.gain, 0.0);
        // The component id is the parameter id, which getControlParameterIndex looks up to report
        // the host parameter behind the control.
        top.knob.setComponentID (top.id);

        addAndMakeVisible (top.label);
        top.label.setText (top.text, juce::dontSendNotification);
        setUpLabel (top.label, regularFont, juce::Justification::centred);
        top.label.setColour (juce::Label::textColourId, colours::textColour);
    }

    setUpRadioButtons (*this, bandCountButtons, 1, { "1-Band", "2-Band", "3-Band" });
    addAndMakeVisible (modeLabel);
    modeLabel.setText ("MODE", juce::dontSendNotification);
    setUpLabel (modeLabel, boldFont, juce::Justification::centredLeft);

    setUpRadioButtons (*this, characterButtons, 2, { "Nice", "Push", "Stress" });
    addAndMakeVisible (characterLabel);
    characterLabel.setText ("CHARACTER", juce::dontSendNotification);
    setUpLabel (characterLabel, boldFont, juce::Justification::centredLeft);
    // The editor is registered before sendInitialUpdate, so any change that update broadcasts
    // reaches changeListenerCallback and sets bandIndex and character away from -1.
    modeAttachment.addChangeListener (this);
    modeAttachment.sendInitialUpdate();

    setUpRadioButtons (*this, oversamplingButtons, 3, { "Off", "2x", "4x" });
    addAndMakeVisible (oversampleLabel);
    oversampleLabel.setText ("Oversample", juce::dontSendNotification);
    setUpLabel (oversampleLabel, regularFont, juce::Justification::centredLeft);
    oversampleLabel.setColour (juce::Label::textColourId, colours::textColour);
    oversamplingAttachment.sendInitialUpdate();

    setUpRadioButtons (*this, linearPhaseButtons, 4, { "Off", "On" });
    addAndMakeVisible (linearPhaseLabel);
    linearPhaseLabel.setText ("Linear Phase", juce::dontSendNotification);
    setUpLabel (linearPhaseLabel, regularFont, juce::Justification::centredLeft);
    linearPhaseLabel.setColour (juce::Label::textColourId, colours::textColour);
    linearPhaseAttachment.sendInitialUpdate();

    // Band knobs; a follower stands in for a linked band's knob and only shows its value.
    struct BandKnob
    {
        FadingLabelSlider& knob;
        const char* id;
        juce::Colour colour;
        FadingLabelSlider* original; // the knob a follower stands in for
    };
    const BandKnob bandKnobs[] = {
        { band1Knob, ids::band1Push, colours::accentColour, nullptr },
        { band2Knob, ids::band2Push, colours::band2Colour, nullptr },
        { band2Follower, ids::band2Push, colours::band2Colour, &band2Knob },
        { band3Knob, ids::band3Push, colours::band3Colour, nullptr },
        { band3Follower, ids::band3Push, colours::band3Colour, &band3Knob },
    };
    for (const auto& band : bandKnobs)
    {
        // Band knobs fade their text in a 60 px box below and step by 10 x their interval per key.
        setUpKnob (band.knob, juce::Slider::TextBoxBelow, 60, true, 10.0f, false, 0.0);
        band.knob.setComponentID (band.id);
        band.knob.setColour (juce::Slider::trackColourId, band.colour);
        // A follower has no attachment of its own. It copies the original's range, which that
        // knob's attachment has already set, and its text formatting, so that a follower and its
        // knob read alike.
        if (band.original != nullptr)
        {
            band.knob.setRange (band.original->getMinimum(), band.original->getMaximum(), band.original->getInterval());
            band.knob.textFromValueFunction = band.original->textFromValueFunction;
        }
    }

    struct CrossoverKnob
    {
        FadingLabelSlider& knob;
        const char* id;
        juce::Colour colour;
    };
    const CrossoverKnob crossoverKnobs[] = {
        { crossover12Knob, ids::band12Crossover, colours::crossover12Colour },
        { crossover23Knob, ids::band23Crossover, colours::crossover23Colour },
    };
    for (const auto& crossover : crossoverKnobs)
    {
        // Crossover keys step in proportion of travel by max(interval, 0.01) x 1. With an interval
        // under 0.01, each key press moves the knob 1 % of its travel.
        setUpKnob (crossover.knob, juce::Slider::TextBoxAbove, 48, false, 1.0f, true, 0.01);
        crossover.knob.setComponentID (crossover.id);
        crossover.knob.setColour (juce::Slider::trackColourId, crossover.colour);
        crossover.knob.setColour (juce::Slider::textBoxTextColourId, colours::textColour);
        // Shorter texts than the parameter's own ("1.5 kHz"); typed numbers above 20 are hertz.
        crossover.knob.textFromValueFunction = [] (double hz) { return frequencyToText (static_cast<float> (hz)); };
        crossover.knob.valueFromTextFunction = textToFrequency;
        // The attachment already rendered the text with the parameter's own formatting, so the
        // text is redrawn with the shorter one.
        crossover.knob.updateText();
    }

    // Adding order sets the stacking, back to front. Everything starts hidden, the four
    // non-follower knobs are then shown, and updateBandLayout and updateLinkedKnobs decide the
    // final visibility.
    for (auto* knob : { &band1Knob, &crossover12Knob, &band2Knob, &band2Follower, &crossover23Knob, &band3Knob, &band3Follower })
        addChildComponent (knob);
    for (auto* knob : { &band1Knob, &crossover12Knob, &band2Knob, &crossover23Knob, &band3Knob })
        knob->setVisible (true);

    const auto linkImage = loadImage (embedded::link_button_png);
    const auto linkDownImage = loadImage (embedded::link_button_down_png);
    for (auto* link : { &link12Button, &link23Button })
    {
        addAndMakeVisible (link);
        link->setClickingTogglesState (true);
        setButtonImages (*link, linkImage, linkDownImage);
        // Clicks on either link reach buttonClicked, which writes link offsets and swaps knobs for
        // followers.
        link->addListener (this);
    }
    link12Button.setComponentID (ids::band12Link);
    link23Button.setComponentID (ids::band23Link);

    addAndMakeVisible (enableButton);
    enableButton.setComponentID (ids::enable);
    enableButton.setClickingTogglesState (true);
    const auto enableImage = loadImage (embedded::enable_button_png);
    // Both states share one image, so on and off differ only in opacity: 0.33 off, 0.66 under the
    // mouse, 1.0 on.
    setButtonImages (enableButton, enableImage, enableImage);

    // sliderValueChanged acts on changes of band1Knob and band2Knob, the knobs that can lead a
    // link.
    for (auto* knob : { &band1Knob, &band2Knob, &band2Follower, &band3Follower })
        knob->addListener (this);

    addAndMakeVisible (visualizer);
    // The visualiser ignores clicks, so a click on it reaches the editor's mouseDown.
    visualizer.setInterceptsMouseClicks (false, false);
    for (auto* logo : { &leftLogoArea, &rightLogoArea })
    {
        addAndMakeVisible (logo);
        // The logo areas take no keyboard focus; a click on either opens the credits.
        logo->setWantsKeyboardFocus (false);
        logo->onClick = [this] { openCredits(); };
    }

    // The credits are added last, so they sit on top of everything. They start hidden and disabled
    // until openCredits shows them.
    addChildComponent (credits);
    credits.setEnabled (false);
    credits.setWantsKeyboardFocus (true);

    // Sizing comes last, so resized lays out children that already exist.
    setSize (editorWidth, editorHeight);
    setOpaque (true);
    // A click on the editor does not hand it keyboard focus; mouseDown instead takes focus away
    // from whatever holds it.
    setMouseClickGrabsKeyboardFocus (false);
}

QuorvaneAudioProcessorEditor::~QuorvaneAudioProcessorEditor()
{
    // The attachment is a member and outlives this body. Unregistering here stops it calling back
    // into an editor that is being torn down.
    modeAttachment.removeChangeListener (this);
}

//==============================================================================
juce::RangedAudioParameter& QuorvaneAudioProcessorEditor::hostParameter (const char* id) const
{
    // The id must name an existing parameter, because the lookup's result is dereferenced without
    // a check. The same holds for internalParameter.
    return *sharedState.hostParameters->getParameter (id);
}

juce::RangedAudioParameter& QuorvaneAudioProcessorEditor::internalParameter (const char* id) const
{
    return *sharedState.internalParameters->getParameter (id);
}

float QuorvaneAudioProcessorEditor::internalValue (const char* id) const
{
    // The parameter's own value: the parameter set's copy is updated only after the other
    // listeners of a change have run.
    const auto& parameter = internalParameter (id);
    // convertFrom0to1 maps the stored normalised value back onto the parameter's own range.
    return parameter.convertFrom0to1 (parameter.getValue());
}

void QuorvaneAudioProcessorEditor::writeLinkOffset (const char* id, double offset)
{
    // The offset range -1 to 1 maps linearly onto 0 to 1, and anything outside is clamped. For
    // example, band 2 at 0.5 and band 1 at 0.3 give an offset of 0.2, which is stored as 1.2 / 2 =
    // 0.6.
    internalParameter (id).setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, static_cast<float> ((offset + 1.0) / 2.0)));
}

//==============================================================================
void QuorvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The background is requested at the context's physical pixel scale. Drawing then scales it to
    // the component: an 1600-px-wide image on the 800-px editor is drawn at 0.5.
    const auto& image = background.update (g.getInternalContext().getPhysicalPixelScaleFactor(), describeBackground(), *imageSet, *lookAndFeel);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::scale (static_cast<float> (getWidth()) / static_cast<float> (image.getWidth()),
                                                                 static_cast<float> (getHeight()) / static_cast<float> (image.getHeight())));
}

// Gathers everything the background is drawn around: size, mode, link states and the bounds of the
// knobs and the visualiser.
BackgroundScene QuorvaneAudioProcessorEditor::describeBackground() const
{
    BackgroundScene scene;
    scene.width = getWidth();
    scene.height = getHeight();
    scene.bandIndex = bandIndex;
    scene.character = character;
    scene.link12 = link12Button.getToggleState();
    scene.link23 = link23Button.getToggleState();
    scene.bandKnobs = { band1Knob.getBounds(), band2Knob.getBounds(), band3Knob.getBounds() };
    scene.crossoverKnobs = { crossover12Knob.getBounds(), crossover23Knob.getBounds() };
    scene.topKnobs = { clipperKnob.getBounds(), inputGainKnob.getBounds(), wetGainKnob.getBounds(), dryGainKnob.getBounds(), denoiseKnob.getBounds() };
    scene.visualizer = visualizer.getBounds();
    return scene;
}

void QuorvaneAudioProcessorEditor::resized()
{
    layoutControls();
    // Band layout also runs on every resize. While bandIndex is still -1, before the mode
    // attachment reports, it shows one band.
    updateBandLayout (bandIndex);
}

void QuorvaneAudioProcessorEditor::layoutControls()
{
    const auto width = getWidth();

    struct TopKnob
    {
        FadingLabelSlider& knob;
        juce::Label& label;
        const char* title;
        const char* description;
    };
    const TopKnob topKnobs[] = {
        { inputGainKnob, inputGainLabel, "Input Gain", "Adjusts global input gain." },
        { denoiseKnob, denoiseLabel, "Denoise", "Dynamically reduces top frequencies without muffling the overall sound." },
        { clipperKnob, clipperLabel, "Clipper", "Adjusts the amount of additional distortion." },
        { wetGainKnob, wetGainLabel, "Wet Gain", "Adjusts global wet gain." },
        { dryGainKnob, dryGainLabel, "Dry Gain", "Adjusts global dry gain." },
    };
    // Knobs sit 82 px apart and are 78 px wide, leaving 4 px between them: x = 197 for the first
    // and 525 for the fifth. Each label is 16 px high, directly under its knob.
    for (int i = 0; i < 5; ++i)
    {
        const auto& top = topKnobs[i];
        top.knob.setBounds (197 + 82 * i, 16, 78, 60);
        top.label.setBounds (top.knob.getX(), top.knob.getBottom(), top.knob.getWidth(), 16);
        setAccessibleText (top.knob, top.title, top.description);
    }

    const char* const bandCountDescriptions[] = { "Selects single band operation.", "Selects two band operation.", "Selects three band operation." };
    for (int i = 0; i < 3; ++i)
    {
        auto& button = bandCountButtons[static_cast<size_t> (i)];
        button.setBounds (56 + 100 * i, 156, 100, 40);
        setAccessibleText (button, button.getButtonText(), bandCountDescriptions[i]);

        auto& characterButton = characterButtons[static_cast<size_t> (i)];
        // On the 800 px editor the character buttons start at 444 and end at the right margin of
        // 744, mirroring the band-count row, which runs from 56 to 356.
        characterButton.setBounds (width - 356 + 100 * i, 156, 100, 40);
        setAccessibleText (characterButton, characterButton.getButtonText(),
                           "Selects the \"" + characterButton.getButtonText() + "\" processing mode.");
    }
    // Both headings fill the 32 px directly above the first button of their row.
    modeLabel.setBounds (bandCountButtons[0].getBounds().withY (bandCountButtons[0].getY() - 32).withHeight (32));
    characterLabel.setBounds (characterButtons[0].getBounds().withY (characterButtons[0].getY() - 32).withHeight (32));

    visualizer.setBounds (48, 424, 704, 140);

    const char* const oversamplingDescriptions[] = { "Disables oversampling.", "Enables 2x oversampling.", "Enables 4x oversampling." };
    // The last button is 66 wide, so the row ends at 356, in line with the band-count row above.
    const juce::Rectangle<int> oversamplingBounds[] = { { 156, 564, 67, 24 }, { 223, 564, 67, 24 }, { 290, 564, 66, 24 } };
    for (size_t i = 0; i < oversamplingButtons.size(); ++i)
    {
        oversamplingButtons[i].setBounds (oversamplingBounds[i]);
        setAccessibleText (oversamplingButtons[i], oversamplingButtons[i].getButtonText(), oversamplingDescriptions[i]);
    }
    oversampleLabel.setBounds (56, 564, 100, 24);

    const char* const linearPhaseDescriptions[] = { "Disables linear phase processing.", "Enables linear phase processing." };
    for (size_t i = 0; i < linearPhaseButtons.size(); ++i)
    {
        // On the 800 px editor these buttons sit at 544 and 644, with their label at 444, to the
        // left.
        linearPhaseButtons[i].setBounds (width - 256 + 100 * static_cast<int> (i), 564, 100, 24);
        setAccessibleText (linearPhaseButtons[i], linearPhaseButtons[i].getButtonText(), linearPhaseDescriptions[i]);
    }
    linearPhaseLabel.setBounds (width - 356, 564, 100, 24);

    enableButton.setBounds (696, 70, 24, 24);
    setAccessibleText (enableButton, "Enable", "Toggles signal processing on and off.");
    leftLogoArea.setBounds (0, 0, 172, 100);
    rightLogoArea.setBounds (628, 0, 172, 70);
    // The credits cover the whole window when shown.
    credits.setBounds (getLocalBounds());
}

void QuorvaneAudioProcessorEditor::updateBandLayout (int newBandIndex)
{
    // Index 1 gives two bands and index 2 gives three; any other index, including the initial -1,
    // gives one.
    const auto numBands = newBandIndex == 1 || newBandIndex == 2 ? newBandIndex + 1 : 1;
    const auto names = bandNames (numBands);

    const std::array<FadingLabelSlider*, 3> knobs { &band1Knob, &band2Knob, &band3Knob };
    const std::array<juce::ImageButton*, 2> links { &link12Button, &link23Button };
    const std::array<FadingLabelSlider*, 2> crossovers { &crossover12Knob, &crossover23Knob };
    // The rows of x positions are symmetric about the 800 px editor. One knob spans 304 to 496,
    // centred on 400. Three knobs leave 64 px gaps: 48 to 240, then 304.
    const int knobX[3][3] = { { 304 }, { 160, 448 }, { 48, 304, 560 } };

    for (int band = 0; band < 3; ++band)
    {
        auto& knob = *knobs[static_cast<size_t> (band)];
        const auto shown = band < numBands;
        knob.setVisible (shown);
        if (! shown)
            continue;

        knob.setBounds (knobX[numBands - 1][band], bandKnobY, bandKnobSize, bandKnobSize);
        if (numBands == 1)
            setAccessibleText (knob, "Push Amount", "Adjusts the processing intensity.");
        else
            setAccessibleText (knob, "Push " + names[band] + " Amount",
                               "Adjusts the processing intensity in the " + names[band].toLowerCase() + " band.");
    }

    // A link button and a crossover knob between each pair of neighbouring knobs.
    for (int gap = 0; gap < 2; ++gap)
    {
        auto& link = *links[static_cast<size_t> (gap)];
        auto& crossover = *crossovers[static_cast<size_t> (gap)];
        const auto shown = gap + 1 < numBands;
        link.setVisible (shown);
        crossover.setVisible (shown);
        if (! shown)
            continue;

        const auto left = knobs[static_cast<size_t> (gap)]->getBounds();
        const auto right = knobs[static_cast<size_t> (gap + 1)]->getBounds();
        const auto gapWidth = right.getX() - left.getRight();
        // With three bands, the first gap runs from 240 to 304, so the link's x is 240 + 32 - 12 =
        // 260, and its y is 220 + 96 - 12 = 304.
        link.setBounds (left.getRight() + gapWidth / 2 - linkButtonSize / 2,
                        band1Knob.getY() + band1Knob.getHeight() / 2 - linkButtonSize / 2, linkButtonSize, linkButtonSize);
        // The crossover fills the gap and is 60 px high. Its top sits 54 px above the knob bottom
        // with two bands (412 - 54 = 358) and 50 px above with three (362).
        crossover.setBounds (left.getRight(), left.getBottom() - (numBands == 2 ? 54 : 50), gapWidth, 60);

        const auto& low = names[gap];
        const auto& high = names[gap + 1];
        const auto pair = low.toLowerCase() + " and " + high.toLowerCase() + " band.";
        setAccessibleText (link, low + "/" + high + " link", "Links push amounts of " + pair);
        setAccessibleText (crossover, low + "/" + high + " crossover", "Adjusts the crossover frequency between " + pair);
    }

    // Linear phase is offered only when there is more than one band.
    const auto linearPhaseShown = numBands > 1;
    linearPhaseLabel.setVisible (linearPhaseShown);
    for (auto& button : linearPhaseButtons)
        button.setVisible (linearPhaseShown);

    // This must follow the bound changes above, because standIn copies each band knob's new bounds
    // to its follower.
    updateLinkedKnobs (newBandIndex);
}

void QuorvaneAudioProcessorEditor::updateLinkedKnobs (int newBandIndex)
{
    const auto link12On = link12Button.getToggleState();
    const auto link23On = link23Button.getToggleState();

    // A follower takes the hidden knob's place, bounds and accessible texts, and is disabled so it
    // cannot be turned.
    const auto standIn = [] (FadingLabelSlider& follower, const FadingLabelSlider& knob)
    {
        follower.setVisible (true);
        follower.setEnabled (false);
        follower.setBounds (knob.getBounds());
        setAccessibleText (follower, knob.getTitle(), knob.getDescription());
    };

    // A 2/3 link counts only with three bands. The follower's value comes from band 1 when 1/2 is
    // also linked, otherwise from band 2.
    if (newBandIndex == 2 && link23On)
    {
        band3Knob.setVisible (false);
        standIn (band3Follower, band3Knob);
        sliderValueChanged (link12On ? &band1Knob : &band2Knob);
    }
    else if (newBandIndex == 2)
    {
        band3Knob.setVisible (true);
        band3Follower.setVisible (false);
    }
    else
    {
        // With fewer than three bands, band3Knob keeps the hidden state that updateBandLayout gave
        // it.
        band3Follower.setVisible (false);
    }

    // Index 1 or 2 means at least two bands, so a 1/2 link applies.
    if (newBandIndex >= 1 && link12On)
    {
        band2Knob.setVisible (false);
        standIn (band2Follower, band2Knob);
        sliderValueChanged (&band1Knob);
    }
    else if (newBandIndex >= 1)
    {
        band2Knob.setVisible (true);
        band2Follower.setVisible (false);
    }
    else
    {
        band2Follower.setVisible (false);
    }
}

//==============================================================================
int QuorvaneAudioProcessorEditor::getControlParameterIndex (juce::Component& component)
{
    // A child with no id of its own, such as a knob's text box, falls back to its parent's id.
    auto id = component.getComponentID();
    if (id.isEmpty())
        if (auto* parent = component.getParentComponent())
            id = parent->getComponentID();

    // Only the host parameter set is searched; an id missing from it gives -1.
    if (auto* parameter = sharedState.hostParameters->getParameter (id))
        return parameter->getParameterIndex();
    return -1;
}

bool QuorvaneAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Escape is consumed only when something holds focus; otherwise returning false lets the key
    // travel on.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        {
            focused->giveAwayKeyboardFocus();
            return true;
        }
    }
    return false;
}

void QuorvaneAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
    // This runs for clicks that no child takes, including clicks through labels and the
    // visualiser.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
}

void QuorvaneAudioProcessorEditor::openCredits()
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
    // The credits are made visible and enabled before grabbing focus, because a hidden component
    // cannot take it.
    credits.setVisible (true);
    credits.setEnabled (true);
    credits.grabKeyboardFocus();
}

//==============================================================================
void QuorvaneAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    const auto link12On = link12Button.getToggleState();
    const auto link23On = link23Button.getToggleState();
    // Offsets are read afresh on each change, so a follower always uses the latest stored offsets.
    const auto offset12 = static_cast<double> (internalValue (ids::band12LinkOffset));
    const auto offset23 = static_cast<double> (internalValue (ids::band23LinkOffset));

    // The values the processor uses for linked bands; setting a value clamps it to the range.
    if (slider == &band1Knob && link12On)
    {
        // For example, band 1 at 0.5 with offset12 0.2 puts band 2's follower at 0.7. With
        // offset23 -0.1, band 3's follower lands at 0.6. Followers are set silently, so setting
        // them writes no parameter.
        band2Follower.setValue (band1Knob.getValue() + offset12, juce::dontSendNotification);
        if (link23On)
            band3Follower.setValue (band1Knob.getValue() + offset12 + offset23, juce::dontSendNotification);
    }
    else if (slider == &band2Knob && link23On && ! link12On)
    {
        // With 1/2 linked, band2Knob is hidden, so only an unlinked band 2 can lead band 3.
        band3Follower.setValue (band2Knob.getValue() + offset23, juce::dontSendNotification);
    }
}

void QuorvaneAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button != &link12Button && button != &link23Button)
        return;

    const auto is12 = button == &link12Button;
    const auto on = button->getToggleState();

    // Listeners hear a click newest first, so on a user's click the link parameter still holds the
    // old state; when the parameter itself switched the button (a restored state), it already
    // holds the new one, and the restored offsets and pushes must stay as they are.
    const auto parameterOn = internalValue (is12 ? ids::band12Link : ids::band23Link) >= 0.5f;
    if (parameterOn != on)
    {
        const auto link12On = link12Button.getToggleState();
        const auto link23On = link23Button.getToggleState();
        // Switching a link on stores the current gap between its two bands as the offset, so
        // nothing jumps.
        if (on && is12)
            writeLinkOffset (ids::band12LinkOffset, band2Knob.getValue() - band1Knob.getValue());
        else if (on)
            writeLinkOffset (ids::band23LinkOffset, band3Knob.getValue() - (link12On ? band2Follower.getValue() : band2Knob.getValue()));
        else if (is12)
        {
            // When 1/2 is unlinked while 2/3 stays linked, band 2 becomes band 3's leader. The
            // offset is re-measured between the followers so that band 3 keeps its shown value.
            if (link23On)
                writeLinkOffset (ids::band23LinkOffset, band3Follower.getValue() - band2Follower.getValue());
            // The freed knob takes the value its follower showed. The synchronous notification
            // lets its attachment write the push parameter at once.
            band2Knob.setValue (band2Follower.getValue(), juce::sendNotificationSync);
        }
        else
            band3Knob.setValue (band3Follower.getValue(), juce::sendNotificationSync);
    }

    // The knob plates show the link states.
    background.invalidate();
    repaint();
    // This runs after any offset writes, so followers are recomputed with the new offsets.
    updateLinkedKnobs (bandIndex);
}

void QuorvaneAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &modeAttachment)
        return;

    // Index A is the band-count group and index B the character group.
    const auto newBandIndex = modeAttachment.getIndexA();
    const auto newCharacter = modeAttachment.getIndexB();
    // The band layout is rebuilt only when the band count changes. The new index is passed in
    // directly, because bandIndex is updated only below.
    if (newBandIndex != bandIndex)
        updateBandLayout (newBandIndex);
    // When nothing changed, the cached background is kept and nothing is repainted.
    if (newBandIndex == bandIndex && newCharacter == character)
        return;

    bandIndex = newBandIndex;
    character = newCharacter;
    background.invalidate();
    repaint();
}
} // namespace quorvane
