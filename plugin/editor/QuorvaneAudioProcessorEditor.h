#pragma once

#include "CombinedRadioButtonParameterAttachment.h"
#include "CreditsPopupComponent.h"
#include "EditorBackground.h"
#include "EditorImageSet.h"
#include "FadingLabelSlider.h"
#include "QuorvaneLookAndFeel.h"
#include "QuorvaneVisualizer.h"
#include "RadioButtonParameterAttachment.h"
#include "processor/ProcessorSharedState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace quorvane
{
class QuorvaneAudioProcessor;

/** The plug-in's window, a fixed 800 x 600: five global knobs along the top, the band-count and
    character buttons, one to three band "Push" knobs with crossover knobs and link buttons
    between them, the visualiser, the oversampling and linear-phase selectors, the enable button
    and two click areas over the logos that open the credits. Every control is bound to one of the
    processor's parameters; the editor writes parameters itself only when the user switches a band
    link. Message thread only.

    Children, back to front: clipper, input-gain, wet-gain, denoise and dry-gain knobs each with
    its label; the band-count buttons and "MODE"; the character buttons and "CHARACTER"; the
    oversampling buttons and "Oversample"; the linear-phase buttons and "Linear Phase"; band-1
    knob, 1/2 crossover, band-2 knob, band-2 follower, 2/3 crossover, band-3 knob, band-3
    follower, the two link buttons, the enable button, the visualiser, the two logo areas and,
    topmost and hidden, the credits.
*/
class QuorvaneAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Button::Listener,
                                     public juce::Slider::Listener,
                                     public juce::ChangeListener
{
public:
    static constexpr int editorWidth = 800;
    static constexpr int editorHeight = 600;

    QuorvaneAudioProcessorEditor (QuorvaneAudioProcessor&, ProcessorSharedState&);
    ~QuorvaneAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The host parameter a control (or a knob's text box) stands for, or -1. */
    int getControlParameterIndex (juce::Component&) override;

    /** Escape takes keyboard focus from the focused control. */
    bool keyPressed (const juce::KeyPress&) override;

    /** A click on the background takes keyboard focus from the focused control. */
    void mouseDown (const juce::MouseEvent&) override;

    /** Band-link switching (the two link buttons). */
    void buttonClicked (juce::Button*) override;

    /** Keeps the follower knobs on the values the processor derives for linked bands. */
    void sliderValueChanged (juce::Slider*) override;

    /** Band count or character changed (the mode attachment). */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void layoutControls();

    /** Places the band knobs, links and crossovers for one, two or three bands (band index 0, 1,
        2; any other value shows one band). */
    void updateBandLayout (int newBandIndex);

    /** Shows a follower in place of each band knob whose link is on. */
    void updateLinkedKnobs (int newBandIndex);

private:
    juce::RangedAudioParameter& hostParameter (const char* id) const;
    juce::RangedAudioParameter& internalParameter (const char* id) const;
    float internalValue (const char* id) const;
    void writeLinkOffset (const char* id, double offset);
    void openCredits();
    BackgroundScene describeBackground() const;

    ProcessorSharedState& sharedState;

    FadingLabelSlider inputGainKnob, denoiseKnob, clipperKnob, wetGainKnob, dryGainKnob;
    std::array<juce::TextButton, 3> bandCountButtons, characterButtons, oversamplingButtons;
    std::array<juce::TextButton, 2> linearPhaseButtons;
    FadingLabelSlider band1Knob, band2Knob, band3Knob, band2Follower, band3Follower;
    FadingLabelSlider crossover12Knob, crossover23Knob;
    juce::ImageButton enableButton, leftLogoArea, rightLogoArea, link12Button, link23Button;
    juce::Label clipperLabel, inputGainLabel, wetGainLabel, dryGainLabel, denoiseLabel;
    juce::Label modeLabel, characterLabel, oversampleLabel, linearPhaseLabel;

    juce::SliderParameterAttachment clipperAttachment, inputGainAttachment, wetGainAttachment, denoiseAttachment, dryGainAttachment;
    juce::ButtonParameterAttachment enableAttachment, link12Attachment, link23Attachment;
    CombinedRadioButtonParameterAttachment modeAttachment;
    RadioButtonParameterAttachment oversamplingAttachment, linearPhaseAttachment;
    juce::SliderParameterAttachment band1Attachment, band2Attachment, band3Attachment, crossover12Attachment, crossover23Attachment;

    QuorvaneVisualizer visualizer;
    CreditsPopupComponent credits;

    int character = -1; // 0 "Nice", 1 "Push", 2 "Stress"
    int bandIndex = -1; // 0, 1, 2 = one, two, three bands
    EditorBackground background;

    // Released first, while the controls still exist.
    juce::SharedResourcePointer<EditorImageSet> imageSet;
    juce::SharedResourcePointer<QuorvaneLookAndFeel> lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneAudioProcessorEditor)
};
} // namespace quorvane
