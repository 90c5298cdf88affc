/*
 * A slider whose text box fades in while a pointer is over it or it holds keyboard focus, and
 * fades out otherwise; a repeating timer moves the alpha one step per tick. Up and down keys can
 * also step its value and return opens the text box.
 */
#include "FadingLabelSlider.h"

namespace quorvane
{
FadingLabelSlider::FadingLabelSlider()
{
    // Starts faded out with the timer running.
    setFading (true);
}

FadingLabelSlider::~FadingLabelSlider()
{
    // Stopped here so no tick can run on a half-destroyed slider.
    stopTimer();
}

void FadingLabelSlider::setFading (bool shouldFade)
{
    // A repeated call is ignored, so it does not reset the current fade level.
    if (shouldFade == fading)
        return;

    fading = shouldFade;
    if (fading)
    {
        fadeLevel = 0.0f;
        applyFadeToTextBox();
        startTimer (fadeIntervalMs);
    }
    else
    {
        stopTimer();
        fadeLevel = 1.0f;
        applyFadeToTextBox();
    }
}

void FadingLabelSlider::setTextBox (juce::Label* newTextBox)
{
    // Until a label is set, fading changes nothing visible.
    textBox = newTextBox;
}

void FadingLabelSlider::applyFadeToTextBox()
{
    if (textBox != nullptr)
        textBox->setAlpha (fadeLevel);
}

bool FadingLabelSlider::isPointerEngaged() const
{
    // A mouse merely over the knob counts; a touch only while it presses.
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();
        const auto overThis = under != nullptr && (under == this || isParentOf (under));
        if (overThis && (source.isDragging() || ! source.isTouch()))
            return true;
    }
    return false;
}

void FadingLabelSlider::timerCallback()
{
    // Focus on a child counts too.
    const auto engaged = isPointerEngaged() || hasKeyboardFocus (true);
    // Each tick moves one step and stays within 0 to 1; the timer keeps running even when the
    // level is already at an end.
    const auto target = engaged ? juce::jmin (fadeLevel + fadeInStep, 1.0f)
                                : juce::jmax (fadeLevel - fadeOutStep, 0.0f);
    if (target != fadeLevel)
    {
        fadeLevel = target;
        applyFadeToTextBox();
    }
}

bool FadingLabelSlider::keyPressed (const juce::KeyPress& key)
{
    if (keyStepping)
    {
        const auto code = key.getKeyCode();
        if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        {
            const auto sign = code == juce::KeyPress::upKey ? 1.0 : -1.0;
            // A zero interval still moves by minimumStep, scaled by stepMultiplier.
            const auto step = sign * juce::jmax (getInterval(), minimumStep) * static_cast<double> (stepMultiplier);
            // In proportional mode the step moves along the slider's length, clamped to its ends,
            // rather than adding to the value.
            const auto newValue = proportionalSteps
                                      ? proportionOfLengthToValue (juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + step))
                                      : getValue() + step;
            setValue (newValue, juce::sendNotificationAsync);
            return true;
        }

        if (code == juce::KeyPress::returnKey)
        {
            // Return is consumed even when there is no text box to show.
            if (getTextBoxPosition() != NoTextBox)
                showTextBox();
            return true;
        }
    }
    // Every other key, and every key while stepping is off, gets the slider's usual handling.
    return juce::Slider::keyPressed (key);
}
} // namespace quorvane
