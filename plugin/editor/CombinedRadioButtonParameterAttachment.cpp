/*
 * Keeps two radio-button groups and one parameter in step. Clicks are combined into one encoded
 * value written as a complete gesture; parameter changes come back through the ParameterAttachment
 * callback into setValue, which decodes the value and selects the buttons. ignoreCallbacks stops
 * the clicks that setValue causes from being written back, and both paths record the indices and
 * notify listeners.
 */
#include "CombinedRadioButtonParameterAttachment.h"

#include "RadioButtonGroup.h"

#include <cmath>

namespace quorvane
{
CombinedRadioButtonParameterAttachment::CombinedRadioButtonParameterAttachment (juce::RangedAudioParameter& parameterToUse,
                                                                                juce::Array<juce::Button*> groupAToUse,
                                                                                juce::Array<juce::Button*> groupBToUse)
    : groupA (std::move (groupAToUse)),
      groupB (std::move (groupBToUse)),
      parameter (parameterToUse),
      attachment (parameterToUse, [this] (float value) { setValue (value); })
{

    // Runs before the buttons get this listener, so the selections it makes are not taken for
    // clicks.
    sendInitialUpdate();
    for (auto* button : groupA)
        button->addListener (this);
    for (auto* button : groupB)
        button->addListener (this);
}

CombinedRadioButtonParameterAttachment::~CombinedRadioButtonParameterAttachment()
{
    for (auto* button : groupA)
        button->removeListener (this);
    for (auto* button : groupB)
        button->removeListener (this);
}

void CombinedRadioButtonParameterAttachment::sendInitialUpdate()
{
    attachment.sendInitialUpdate();
}

void CombinedRadioButtonParameterAttachment::buttonClicked (juce::Button*)
{
    if (ignoreCallbacks || groupA.isEmpty() || groupB.isEmpty())
        return;

    // The report of a button that its radio group switches off arrives before the new one is on.
    const auto a = RadioButtonGroup::firstSelected (groupA);
    const auto b = RadioButtonGroup::firstSelected (groupB);
    if (a < 0 || b < 0)
        return;

    // With three buttons in group A, a = 2 and b = 1 encode as 2 + 1 x 3 = 5.
    attachment.setValueAsCompleteGesture (static_cast<float> (a + b * groupA.size()));
    indexA = a;
    indexB = b;
    notifyListeners();
}

void CombinedRadioButtonParameterAttachment::setValue (float value)
{
    if (groupA.isEmpty() || groupB.isEmpty() || ! std::isfinite (value))
        return;

    const auto encoded = juce::roundToInt (value);
    // Rounded values outside 0 to (size A x size B - 1) select nothing.
    if (encoded < 0 || encoded >= groupA.size() * groupB.size())
        return;

    // Decoding 5 with three buttons in group A gives a = 2, b = 1.
    const auto a = encoded % groupA.size();
    const auto b = encoded / groupA.size();

    // Restored to false on return, however the function leaves.
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    // Only buttons not already on are selected, so no needless toggles fire.
    if (! groupA.getUnchecked (a)->getToggleState())
        RadioButtonGroup::select (groupA, a);
    if (! groupB.getUnchecked (b)->getToggleState())
        RadioButtonGroup::select (groupB, b);

    indexA = a;
    indexB = b;
    notifyListeners();
}

void CombinedRadioButtonParameterAttachment::notifyListeners()
{
    // On the message thread listeners hear at once; from any other thread the message is queued.
    if (juce::MessageManager::existsAndIsCurrentThread())
        sendSynchronousChangeMessage();
    else
        sendChangeMessage();
}
} // namespace quorvane
