/*
 * Tests FadingLabelSlider's key stepping and its value-text fade. KnobOnParameter binds a knob to
 * a host parameter through a SliderParameterAttachment, so key presses land in that parameter's
 * range and skew. KnobInWindow puts a rotary knob with a text box below into a real window under
 * the plugin's look and feel, so hover and focus can drive the fade. The fade is advanced by
 * calling timerCallback directly, one tick at a time, instead of waiting for a timer.
 */
#include "editor/FadingLabelSlider.h"
#include "editor/QuorvaneLookAndFeel.h"
#include "plugin/editor/EditorTestSupport.h"
#include "plugin/processor/ProcessorFixtures.h"
#include "processor/ParameterIds.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <optional>

namespace quorvane::test
{
namespace
{
    struct KnobOnParameter
    {
        // The three settings choose how an up or down key moves the knob, as the cases below show:
        // a multiplied step in value, a multiplied step of the travel, or a minimum step of the
        // travel.
        KnobOnParameter (QuorvaneAudioProcessor& processor, const char* id, float multiplier, bool proportional, double minimumStep = 0.0)
            : attachment (*processor.getHostParameters().getParameter (id), knob)
        {
            knob.stepMultiplier = multiplier;
            knob.proportionalSteps = proportional;
            knob.minimumStep = minimumStep;
        }

        double afterKey (const juce::KeyPress& key)
        {
            // Checks that the slider consumed the key, then reports the value it moved to.
            EXPECT_TRUE (knob.keyPressed (key));
            return knob.getValue();
        }

        // Declared before the attachment, so the knob exists when the attachment's constructor
        // binds to it. Members are destroyed in reverse order, so the attachment also goes first.
        FadingLabelSlider knob;
        juce::SliderParameterAttachment attachment;
    };

    const juce::KeyPress up (juce::KeyPress::upKey);
    const juce::KeyPress down (juce::KeyPress::downKey);

    // A fading knob with an editable text box, shown in a real window.
    struct KnobInWindow
    {
        KnobInWindow()
        {
            window.setLookAndFeel (&lookAndFeel);
            window.setSize (300, 200);
            window.addAndMakeVisible (knob);
            knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
            knob.setBounds (0, 0, 100, 100);
            shown.emplace (window);
        }

        // The body runs before any member is destroyed. Of the members, shown goes first and takes
        // the window off the desktop before the knob, the window and the look and feel are
        // destroyed.
        ~KnobInWindow() { window.setLookAndFeel (nullptr); }

        QuorvaneLookAndFeel lookAndFeel;
        juce::Component window;
        FadingLabelSlider knob;
        std::optional<OnDesktop> shown;
    };
} // namespace

TEST (FadingLabelSlider, KeysStepOnePercent)
{
    QuorvaneAudioProcessor processor;

    // Push, denoise, clipper: 0.001 x 10 in value.
    KnobOnParameter push (processor, ParameterIds::band1Push, 10.0f, false);
    push.knob.setValue (0.5);
    // From 0.5 one up press moves 0.001 x 10 = 0.01, to 0.51. Shift does not change that step:
    // after the down press back to 0.50, shift-up again ends at 0.51.
    EXPECT_NEAR (push.afterKey (up), 0.51, 1.0e-6);
    EXPECT_NEAR (push.afterKey (down), 0.50, 1.0e-6);
    EXPECT_NEAR (push.afterKey (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)), 0.51, 1.0e-6);

    // Gains: 0.0001 x 100 of the (skewed) travel.
    KnobOnParameter gain (processor, ParameterIds::inputGain, 100.0f, true);
    // The gain starts at half its travel; one press moves the proportion from 0.5 to 0.51,
    // whatever value that is on the skewed range.
    gain.knob.setValue (gain.knob.proportionOfLengthToValue (0.5));
    EXPECT_NEAR (gain.knob.valueToProportionOfLength (gain.afterKey (up)), 0.51, 1.0e-4);
    gain.knob.setValue (gain.knob.getMaximum());
    // At the maximum the press still returns true, so the key is not passed on just because the
    // knob is at its end.
    EXPECT_NEAR (gain.afterKey (up), gain.knob.getMaximum(), 1.0e-6); // consumed even without a change

    // Crossovers: a minimum step of 0.01 x 1 of the travel.
    KnobOnParameter crossover (processor, ParameterIds::band12Crossover, 1.0f, true, 0.01);
    crossover.knob.setValue (crossover.knob.proportionOfLengthToValue (0.3));
    // From 0.3 of the travel the down key gives 0.29, a step of 0.01 of the travel.
    EXPECT_NEAR (crossover.knob.valueToProportionOfLength (crossover.afterKey (down)), 0.29, 1.0e-4);

    // The parameter follows once the asynchronous notification arrives.
    deliverPostedMessages (3);
    // Only the first knob is checked here: 0.51 is where push was left after its three presses.
    EXPECT_NEAR (getRaw (processor.getHostParameters(), ParameterIds::band1Push), 0.51f, 1.0e-6f);
}

TEST (FadingLabelSlider, LeftAndRightUseTheFrameworksStep)
{
    QuorvaneAudioProcessor processor;
    KnobOnParameter push (processor, ParameterIds::band1Push, 10.0f, false);
    push.knob.setValue (0.5);
    // Left and right move by the framework's plain step of 0.001 with no multiplier: from 0.5 to
    // 0.501 and back.
    EXPECT_NEAR (push.afterKey (juce::KeyPress (juce::KeyPress::rightKey)), 0.501, 1.0e-6);
    EXPECT_NEAR (push.afterKey (juce::KeyPress (juce::KeyPress::leftKey)), 0.5, 1.0e-6);

    // Without key stepping the up key is the framework's too.
    push.knob.keyStepping = false;
    // With keyStepping off, up moves 0.5 to 0.501 like the arrow keys, not to 0.51.
    EXPECT_NEAR (push.afterKey (up), 0.501, 1.0e-6);
}

TEST (FadingLabelSlider, ReturnWithoutATextBoxIsConsumed)
{
    FadingLabelSlider knob;
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setValue (0.25);
    // Return is reported as handled and the value stays at 0.25.
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (knob.getValue(), 0.25);
}

TEST (FadingLabelSlider, FadesOnlyWhileEngaged)
{
    // Nothing hovers or focuses a knob that is not on screen: the fade stays at 0.
    FadingLabelSlider knob;
    EXPECT_TRUE (knob.isFading());
    for (int tick = 0; tick < 5; ++tick)
        knob.timerCallback();
    EXPECT_EQ (knob.getFadeLevel(), 0.0f);

    // Turning fading off shows the text at full level at once. Turning it back on after a tick
    // drops the level straight to 0, since nothing engages the knob.
    knob.setFading (false);
    EXPECT_EQ (knob.getFadeLevel(), 1.0f);
    knob.timerCallback();
    knob.setFading (true);
    EXPECT_EQ (knob.getFadeLevel(), 0.0f);
}

TEST (FadingLabelSlider, HoverFadesTheTextInAndLeavingFadesItOut)
{
    QUORVANE_SKIP_WITHOUT_DISPLAY();
    KnobInWindow setup;
    auto& knob = setup.knob;
    const auto& shown = *setup.shown;

    // Child 0 is the knob's text box, a Label; it starts fully transparent.
    auto* box = dynamic_cast<juce::Label*> (knob.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getAlpha(), 0.0f);

    shown.mouse ({ 50, 50 });
    // Hovering raises the level by 0.3 per tick and caps it at 1: 0.3, 0.6, 0.9, then 1.0 twice.
    // The box's alpha tracks the level within 0.01.
    for (const auto expected : { 0.3f, 0.6f, 0.9f, 1.0f, 1.0f })
    {
        knob.timerCallback();
        EXPECT_NEAR (knob.getFadeLevel(), expected, 1.0e-6f);
        EXPECT_NEAR (box->getAlpha(), expected, 1.0e-2f);
    }

    // (250, 150) lies outside the knob's 100 x 100 bounds, so the fade-out starts at 0.07 per
    // tick. After 14 ticks the level is 1 - 0.98 = 0.02, and two more ticks end at exactly 0.
    shown.mouse ({ 250, 150 });
    for (int tick = 1; tick <= 14; ++tick)
    {
        knob.timerCallback();
        EXPECT_NEAR (knob.getFadeLevel(), 1.0f - 0.07f * static_cast<float> (tick), 1.0e-5f);
    }
    knob.timerCallback();
    knob.timerCallback();
    EXPECT_EQ (knob.getFadeLevel(), 0.0f);
}

TEST (FadingLabelSlider, TextStaysWhileItsEditorHasTheFocus)
{
    QUORVANE_SKIP_WITHOUT_DISPLAY();
    KnobInWindow setup;
    auto& knob = setup.knob;
    const auto& shown = *setup.shown;
    shown.mouse ({ 250, 150 }); // the pointer is elsewhere throughout

    // Opening the text editor should move the keyboard focus into the knob; if the window got no
    // focus, the test cannot show anything and is skipped.
    knob.showTextBox();
    if (! knob.hasKeyboardFocus (true))
        GTEST_SKIP() << "the window got no keyboard focus";
    for (int tick = 0; tick < 6; ++tick)
        knob.timerCallback();
    // Six ticks with the editor focused and the pointer away keep the level at 1.
    EXPECT_EQ (knob.getFadeLevel(), 1.0f);

    knob.hideTextBox (false);
    setup.window.unfocusAllComponents();
    knob.timerCallback();
    // Once the box is closed and the focus is gone, one tick starts the fade-out: 1 - 0.07 = 0.93.
    EXPECT_NEAR (knob.getFadeLevel(), 0.93f, 1.0e-5f);
}
} // namespace quorvane::test
