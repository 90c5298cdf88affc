/*
 * Helpers that set and read a row of toggle buttons as one exclusive selection by position.
 */
#include "RadioButtonGroup.h"

namespace quorvane::RadioButtonGroup
{
void select (const juce::Array<juce::Button*>& buttons, int index)
{
    // An index outside the range turns every button off, and none of them sends a notification.
    for (int i = 0; i < buttons.size(); ++i)
        buttons.getUnchecked (i)->setToggleState (i == index, i == index ? juce::sendNotificationSync : juce::dontSendNotification);
}

int firstSelected (const juce::Array<juce::Button*>& buttons)
{
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons.getUnchecked (i)->getToggleState())
            return i;
    return -1;
}
} // namespace quorvane::RadioButtonGroup
