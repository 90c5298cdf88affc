/*
 * Paints the about overlay and hides it on any mouse-up or key press. The panel is a fixed-size
 * rounded rectangle centred in the component over a translucent black fill, and its text is built
 * by getText with the build date taken from the compiler.
 */
#include "CreditsPopupComponent.h"

#include "EditorColours.h"
#include "processor/PluginDescriptor.h"

namespace quorvane
{
namespace
{
    const char* const supportEmail = "support@quorvane.example";
    const char* const credits = "Engine, DSP and design: the Quorvane Audio team\n"
                                "Roboto typeface: Christian Robertson (Apache License 2.0)";
} // namespace

juce::String CreditsPopupComponent::getText()
{
    return juce::String (PluginDescriptor::name)
           + "\nVersion: " + PluginDescriptor::versionText
           + " / " + __DATE__
           + "\n\n" + supportEmail + "\n" + PluginDescriptor::manufacturerWebsite + "\n\n"
           + credits;
}

void CreditsPopupComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    // Half-transparent black dims the editor under the overlay.
    g.fillAll (juce::Colour (0x80000000));

    // Fixed gradient ends: the lower part of the panel is solid.
    g.setGradientFill (juce::ColourGradient::vertical (colours::panelColour.darker (0.3f), 90.0f, colours::panelLightColour, 378.0f));
    // The 368 x 288 panel is centred; the text below starts 24 px in from its left edge and 48 px
    // below its top.
    g.fillRoundedRectangle (juce::Rectangle<int> (width / 2 - 184, height / 2 - 144, 368, 288).toFloat(), 24.0f);

    g.setColour (colours::textColour);
    g.setFont (14.0f);
    g.drawMultiLineText (getText(), width / 2 - 160, height / 2 - 96, 320, juce::Justification::left);
}

void CreditsPopupComponent::mouseUp (const juce::MouseEvent&)
{
    close();
}

bool CreditsPopupComponent::keyPressed (const juce::KeyPress&)
{
    close();
    // Returning false lets the key go on to other handlers.
    return false;
}

void CreditsPopupComponent::close()
{
    // Both disabled and hidden; showing it again needs both undone.
    setEnabled (false);
    setVisible (false);
}
} // namespace quorvane
