#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane
{
/** Binds two groups of radio buttons to one choice parameter whose value encodes both choices:
    value = index in group A + index in group B x (size of group A). Listeners hear of every
    selection the buttons or the parameter make: at once on the message thread, asynchronously
    from any other. Message thread only; the buttons must outlive the attachment.
*/
class CombinedRadioButtonParameterAttachment : public juce::ChangeBroadcaster,
                                               private juce::Button::Listener
{
public:
    /** Takes both groups over, shows the parameter's value on them and
        starts listening. */
    CombinedRadioButtonParameterAttachment (juce::RangedAudioParameter& parameter,
                                            juce::Array<juce::Button*> groupA,
                                            juce::Array<juce::Button*> groupB);
    ~CombinedRadioButtonParameterAttachment() override;

    /** Shows the parameter's current value on the buttons again and tells the listeners. */
    void sendInitialUpdate();

    /** The selection last shown or written; -1 before the first. */
    int getIndexA() const noexcept { return indexA; }
    int getIndexB() const noexcept { return indexB; }

    /** Shows the selection a parameter value encodes. A value that encodes no pair of buttons
        changes nothing. */
    void setValue (float value);

private:
    void buttonClicked (juce::Button*) override;
    void notifyListeners();

    juce::Array<juce::Button*> groupA, groupB;
    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    bool ignoreCallbacks = false;
    int indexA = -1;
    int indexB = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CombinedRadioButtonParameterAttachment)
};
} // namespace quorvane
