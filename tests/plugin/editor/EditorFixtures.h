#pragma once

#include "editor/QuorvaneAudioProcessorEditor.h"
#include "plugin/editor/EditorTestSupport.h"
#include "plugin/processor/ProcessorFixtures.h"
#include "processor/ParameterIds.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace quorvane::test
{
// The editor's children in their order, back to front.
enum EditorChild
{
    clipperKnob, clipperLabel, inputGainKnob, inputGainLabel, wetGainKnob, wetGainLabel,
    denoiseKnob, denoiseLabel, dryGainKnob, dryGainLabel,
    oneBandButton, twoBandButton, threeBandButton, modeLabel,
    niceButton, pushButton, stressButton, characterLabel,
    oversamplingOffButton, oversampling2xButton, oversampling4xButton, oversampleLabel,
    linearPhaseOffButton, linearPhaseOnButton, linearPhaseLabel,
    band1Knob, crossover12Knob, band2Knob, band2Follower, crossover23Knob, band3Knob, band3Follower,
    link12Button, link23Button, enableButton, visualizer, leftLogoArea, rightLogoArea, credits,
    numEditorChildren
};

// A processor with its editor open, as a host has them.
class EditorTest : public ::testing::Test
{
protected:
    EditorTest() : editor (std::make_unique<QuorvaneAudioProcessorEditor> (processor, processor.getSharedState())) {}

    juce::Component& child (EditorChild index) const { return *editor->getChildComponent (index); }

    template <typename Type>
    Type& child (EditorChild index) const
    {
        auto* component = dynamic_cast<Type*> (editor->getChildComponent (index));
        EXPECT_NE (component, nullptr) << "child " << index;
        return *component;
    }

    juce::Slider& knob (EditorChild index) const { return child<juce::Slider> (index); }
    juce::Button& button (EditorChild index) const { return child<juce::Button> (index); }

    juce::AudioProcessorValueTreeState& host() { return processor.getHostParameters(); }
    juce::AudioProcessorValueTreeState& internal() { return processor.getInternalParameters(); }

    // As a host or a restored state sets them.
    void setMode (int bandIndex, int character) { setRaw (internal(), ParameterIds::mode, static_cast<float> (bandIndex + 3 * character)); }
    void setLinks (bool link12, bool link23)
    {
        setRaw (internal(), ParameterIds::band12Link, link12 ? 1.0f : 0.0f);
        setRaw (internal(), ParameterIds::band23Link, link23 ? 1.0f : 0.0f);
    }

    // A user's click on a button: it goes down and up, then reports; the parameter's change and
    // the layout it asks for follow as further messages.
    void clickButton (EditorChild index)
    {
        button (index).triggerClick();
        deliverPostedMessages (3);
    }

    // A user's turn of a knob.
    void turn (EditorChild index, double value) { knob (index).setValue (value, juce::sendNotificationSync); }

    juce::Image snapshot (float scale = 1.0f) const { return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale); }

    QuorvaneAudioProcessor processor;
    std::unique_ptr<QuorvaneAudioProcessorEditor> editor;
};
} // namespace quorvane::test
