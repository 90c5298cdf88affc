#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane
{
/** Binds a group of radio buttons to one parameter whose normalised range is shared out evenly
    among them: button i of n stands for the legal value nearest to i / (n - 1). Message thread
    only; the buttons are owned elsewhere and must outlive the attachment.
*/
class RadioButtonParameterAttachment : private juce::Button::Listener
{
public:
    /** Takes the buttons over, shows the parameter's value on them and
        starts listening. */
    RadioButtonParameterAttachment (juce::RangedAudioParameter& parameter, juce::Array<juce::Button*> buttons);
    ~RadioButtonParameterAttachment() override;

    /** Shows the parameter's current value on the buttons again. */
    void sendInitialUpdate();

private:
    void buttonClicked (juce::Button*) override;
    void parameterChanged (float newValue);

    juce::Array<juce::Button*> buttons;
    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadioButtonParameterAttachment)
};
} // namespace quorvane
