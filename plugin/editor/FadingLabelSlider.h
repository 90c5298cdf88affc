#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{
/** The editor's knob: a slider whose value text fades in while the knob is hovered, touched,
    dragged or focused and fades out otherwise, and whose up and down keys step by a set amount.

    The look and feel reports the text box to the slider whenever it creates one, and applies the
    current fade to it.
*/
class FadingLabelSlider : public juce::Slider,
                          private juce::Timer
{
public:
    static constexpr int fadeIntervalMs = 66;
    static constexpr float fadeInStep = 0.3f;
    static constexpr float fadeOutStep = 0.07f;

    FadingLabelSlider();
    ~FadingLabelSlider() override;

    /** Off: the value text stays fully visible and the timer stops. On: the text starts hidden. */
    void setFading (bool shouldFade);
    bool isFading() const noexcept { return fading; }
    float getFadeLevel() const noexcept { return fadeLevel; }

    /** The text box the look and feel has just made for this slider. */
    void setTextBox (juce::Label* newTextBox);

    // Up and down keys: step = max (interval, minimumStep) x stepMultiplier, in value or, with
    // proportional steps, in proportion of the knob's travel.
    bool keyStepping = true;
    float stepMultiplier = 1.0f;
    bool proportionalSteps = false;
    double minimumStep = 0.0;

    bool keyPressed (const juce::KeyPress&) override;

    /** One step of the fade; the timer calls it every fadeIntervalMs. */
    void timerCallback() override;

private:
    bool isPointerEngaged() const;
    void applyFadeToTextBox();

    float fadeLevel = 0.0f;
    juce::Component::SafePointer<juce::Label> textBox;
    bool fading = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FadingLabelSlider)
};
} // namespace quorvane
