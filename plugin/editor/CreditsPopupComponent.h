#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{
/** The about box: an overlay over the whole editor that dims it and shows a panel with the
    product, its version and build date, how to reach the maker, and the credits. Any click on it
    or any key closes it; the key still goes on to the parent.
*/
class CreditsPopupComponent : public juce::Component
{
public:
    CreditsPopupComponent() = default;

    /** The text the panel shows. */
    static juce::String getText();

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void close();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreditsPopupComponent)
};
} // namespace quorvane
