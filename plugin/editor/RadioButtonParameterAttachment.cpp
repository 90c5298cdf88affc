/*
 * Keeps a parameter and a row of radio buttons in step both ways. Clicks are written through the
 * framework's parameter attachment as complete gestures. Parameter changes reach the buttons
 * through parameterChanged, whose select call runs under ignoreCallbacks so that it does not write
 * the value back.
 */
#include "RadioButtonParameterAttachment.h"

#include "RadioButtonGroup.h"

namespace quorvane
{
RadioButtonParameterAttachment::RadioButtonParameterAttachment (juce::RangedAudioParameter& parameterToUse,
                                                                juce::Array<juce::Button*> buttonsToUse)
    : buttons (std::move (buttonsToUse)),
      parameter (parameterToUse),
      attachment (parameterToUse, [this] (float value) { parameterChanged (value); })
{

    // This runs before the listeners are added, so the first selection's notification reaches no
    // listener of this attachment.
    sendInitialUpdate();
    for (auto* button : buttons)
        button->addListener (this);
}

RadioButtonParameterAttachment::~RadioButtonParameterAttachment()
{
    for (auto* button : buttons)
        button->removeListener (this);
}

void RadioButtonParameterAttachment::sendInitialUpdate()
{
    attachment.sendInitialUpdate();
}

void RadioButtonParameterAttachment::buttonClicked (juce::Button* button)
{
    if (ignoreCallbacks)
        return;

    // A button that its radio group switches off reports too, before the one switched on: each
    // writes its own position, so the last write is the new selection's.
    const auto index = buttons.indexOf (button);
    if (index < 0)
        return;

    const auto numButtons = buttons.size();
    // With three buttons, button 2 gives 2 / 2 = 1 and button 1 gives 0.5; a single button always
    // writes the range's start.
    const auto proportion = numButtons < 2 ? 0.0f : juce::jlimit (0.0f, 1.0f, static_cast<float> (index) / static_cast<float> (numButtons - 1));
    const auto& range = parameter.getNormalisableRange();
    attachment.setValueAsCompleteGesture (range.snapToLegalValue (range.convertFrom0to1 (proportion)));
}

void RadioButtonParameterAttachment::parameterChanged (float newValue)
{
    const auto numButtons = buttons.size();
    if (numButtons == 0)
        return;

    const auto& range = parameter.getNormalisableRange();
    const auto proportion = range.convertTo0to1 (range.snapToLegalValue (newValue));
    // For example, a value at proportion 0.4 with three buttons gives round (2 x 0.4) = 1, the
    // middle button.
    const auto index = juce::jlimit (0, numButtons - 1, juce::roundToInt (static_cast<float> (numButtons - 1) * proportion));
    // If the button is already on, nothing is selected, so no notification is sent.
    if (buttons.getUnchecked (index)->getToggleState())
        return;

    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    RadioButtonGroup::select (buttons, index);
}
} // namespace quorvane
