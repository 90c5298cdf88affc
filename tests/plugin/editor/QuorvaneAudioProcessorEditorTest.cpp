/*
 * Tests the plugin editor as a whole through the EditorTest fixture. It covers which children
 * exist and what they are bound to, where each sits for every band count, and how knobs step on
 * keys. It also covers how the link buttons move offsets and push values between the internal and
 * host parameter sets, how restored state reaches the editor, and what painted snapshots show.
 * Modes change through setMode or setRaw, user actions come as button clicks and synchronous knob
 * turns, and posted messages are delivered before checks that depend on them. The last tests need
 * an X display and send real mouse events to a desktop window.
 */
#include "editor/CreditsPopupComponent.h"
#include "editor/FadingLabelSlider.h"
#include "editor/QuorvaneLookAndFeel.h"
#include "editor/QuorvaneVisualizer.h"
#include "plugin/editor/EditorFixtures.h"

#include <thread>

namespace quorvane::test
{
namespace
{
    using Bounds = juce::Rectangle<int>;

    // Records isVisible for each component in order, so a whole row of visibility can be compared
    // against one expected vector.
    std::vector<bool> visibility (const std::vector<juce::Component*>& components)
    {
        std::vector<bool> shown;
        for (auto* component : components)
            shown.push_back (component->isVisible());
        return shown;
    }
} // namespace

TEST_F (EditorTest, ChildrenAndTheirBindings)
{
    // Child indices come from the EditorChild enumeration, so the count must match before any
    // index is used.
    ASSERT_EQ (editor->getNumChildComponents(), static_cast<int> (numEditorChildren));
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_TRUE (editor->isOpaque());

    const std::pair<EditorChild, const char*> labels[] = {
        { clipperLabel, "Clipper" }, { inputGainLabel, "Input Gain" }, { wetGainLabel, "Wet Gain" },
        { denoiseLabel, "Denoise" }, { dryGainLabel, "Dry Gain" }, { modeLabel, "MODE" },
        { characterLabel, "CHARACTER" }, { oversampleLabel, "Oversample" }, { linearPhaseLabel, "Linear Phase" },
    };
    for (const auto& [index, text] : labels)
        EXPECT_EQ (child<juce::Label> (index).getText(), text);

    const std::pair<EditorChild, const char*> buttons[] = {
        { oneBandButton, "1-Band" }, { twoBandButton, "2-Band" }, { threeBandButton, "3-Band" },
        { niceButton, "Nice" }, { pushButton, "Push" }, { stressButton, "Stress" },
        { oversamplingOffButton, "Off" }, { oversampling2xButton, "2x" }, { oversampling4xButton, "4x" },
        { linearPhaseOffButton, "Off" }, { linearPhaseOnButton, "On" },
    };
    for (const auto& [index, text] : buttons)
        EXPECT_EQ (button (index).getButtonText(), text);

    // Each control carries its parameter id as its component ID. The two followers share the id of
    // the band knob they stand in for.
    const std::pair<EditorChild, const char*> ids[] = {
        { clipperKnob, "pclipper" }, { inputGainKnob, "pingain" }, { wetGainKnob, "poutgain" }, { denoiseKnob, "pdenoise" },
        { dryGainKnob, "pdrygain" }, { band1Knob, "pb1push" }, { crossover12Knob, "pb12xf" }, { band2Knob, "pb2push" },
        { band2Follower, "pb2push" }, { crossover23Knob, "pb23xf" }, { band3Knob, "pb3push" }, { band3Follower, "pb3push" },
        { link12Button, "pb12link" }, { link23Button, "pb23link" }, { enableButton, "penable" },
    };
    for (const auto& [index, id] : ids)
        EXPECT_EQ (child (index).getComponentID(), id);

    EXPECT_NE (dynamic_cast<QuorvaneVisualizer*> (&child (visualizer)), nullptr);
    EXPECT_NE (dynamic_cast<CreditsPopupComponent*> (&child (credits)), nullptr);
    EXPECT_FALSE (child (credits).isVisible());

    // The top knobs show their values at once; the band knobs fade theirs in.
    EXPECT_FALSE (child<FadingLabelSlider> (clipperKnob).isFading());
    EXPECT_TRUE (child<FadingLabelSlider> (band1Knob).isFading());
    // The crossover knob formats 1500 Hz in kilohertz with one decimal.
    EXPECT_EQ (knob (crossover12Knob).getTextFromValue (1500.0), "1.5 kHz");
}

TEST_F (EditorTest, FixedLayout)
{
    // The top knobs sit 82 apart from x 197, each 78 x 60, with their labels below at y 76. The
    // three oversampling buttons split 200 pixels from x 156 into 67, 67 and 66.
    const std::pair<EditorChild, Bounds> cases[] = {
        { inputGainKnob, { 197, 16, 78, 60 } }, { denoiseKnob, { 279, 16, 78, 60 } }, { clipperKnob, { 361, 16, 78, 60 } },
        { wetGainKnob, { 443, 16, 78, 60 } }, { dryGainKnob, { 525, 16, 78, 60 } },
        { inputGainLabel, { 197, 76, 78, 16 } }, { dryGainLabel, { 525, 76, 78, 16 } },
        { oneBandButton, { 56, 156, 100, 40 } }, { twoBandButton, { 156, 156, 100, 40 } }, { threeBandButton, { 256, 156, 100, 40 } },
        { modeLabel, { 56, 124, 100, 32 } },
        { niceButton, { 444, 156, 100, 40 } }, { pushButton, { 544, 156, 100, 40 } }, { stressButton, { 644, 156, 100, 40 } },
        { characterLabel, { 444, 124, 100, 32 } },
        { visualizer, { 48, 424, 704, 140 } },
        { oversamplingOffButton, { 156, 564, 67, 24 } }, { oversampling2xButton, { 223, 564, 67, 24 } }, { oversampling4xButton, { 290, 564, 66, 24 } },
        { oversampleLabel, { 56, 564, 100, 24 } },
        { linearPhaseOffButton, { 544, 564, 100, 24 } }, { linearPhaseOnButton, { 644, 564, 100, 24 } }, { linearPhaseLabel, { 444, 564, 100, 24 } },
        { enableButton, { 696, 70, 24, 24 } }, { leftLogoArea, { 0, 0, 172, 100 } }, { rightLogoArea, { 628, 0, 172, 70 } },
        { credits, { 0, 0, 800, 600 } },
    };
    for (const auto& [index, bounds] : cases)
        EXPECT_EQ (child (index).getBounds(), bounds) << "child " << index;

    // Accessible titles and descriptions are checked for a few controls whose layout never
    // changes.
    EXPECT_EQ (child (inputGainKnob).getTitle(), "Input Gain");
    EXPECT_EQ (child (pushButton).getDescription(), "Selects the \"Push\" processing mode.");
    EXPECT_EQ (child (oversampling4xButton).getDescription(), "Enables 4x oversampling.");
    EXPECT_EQ (child (enableButton).getTitle(), "Enable");
}

TEST_F (EditorTest, EveryKnobStepsOnePercentPerKey)
{
    // Push, denoise and clipper step in value; the gains and crossovers in proportion of their
    // (skewed) travel.
    const std::pair<EditorChild, bool> cases[] = {
        { clipperKnob, false }, { denoiseKnob, false }, { band1Knob, false }, { band2Knob, false }, { band3Knob, false },
        { inputGainKnob, true }, { wetGainKnob, true }, { dryGainKnob, true }, { crossover12Knob, true }, { crossover23Knob, true },
    };
    // Three bands show every band knob and both crossovers, so each case below can be stepped.
    setMode (2, 0);
    for (const auto& [index, proportional] : cases)
    {
        auto& slider = knob (index);
        // Reads the position either as value or as proportion of travel, the same way that knob
        // steps.
        const auto position = [&slider, proportional = proportional]
        { return proportional ? slider.valueToProportionOfLength (slider.getValue()) : slider.getValue(); };
        // Starting from the middle, 0.5 in value or in proportion, leaves room both ways. The down
        // key must then return the position to its start within 1e-4.
        slider.setValue (proportional ? slider.proportionOfLengthToValue (0.5) : 0.5);
        const auto start = position();
        EXPECT_TRUE (slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey))) << "child " << index;
        EXPECT_NEAR (position() - start, 0.01, 1.0e-4) << "child " << index;
        EXPECT_TRUE (slider.keyPressed (juce::KeyPress (juce::KeyPress::downKey))) << "child " << index;
        EXPECT_NEAR (position(), start, 1.0e-4) << "child " << index;
    }
}

TEST_F (EditorTest, BandLayoutsAndLinks)
{
    struct Case
    {
        int bandIndex;
        bool link12, link23;
        // band-1, band-2, band-2 follower, band-3, band-3 follower, 1/2 link, 2/3 link,
        // 1/2 crossover, 2/3 crossover, linear-phase label
        std::vector<bool> shown;
    };
    // With one band only band 1 shows, whatever the links. With two, the 1/2 link swaps band 2's
    // knob for its follower. With three, the 2/3 link does the same for band 3 on its own. The 2/3
    // link and crossover need three bands, and the linear-phase label needs two.
    const Case cases[] = {
        { 0, false, false, { true, false, false, false, false, false, false, false, false, false } },
        { 0, true, true, { true, false, false, false, false, false, false, false, false, false } },
        { 1, false, false, { true, true, false, false, false, true, false, true, false, true } },
        { 1, true, false, { true, false, true, false, false, true, false, true, false, true } },
        { 1, true, true, { true, false, true, false, false, true, false, true, false, true } },
        { 2, false, false, { true, true, false, true, false, true, true, true, true, true } },
        { 2, true, false, { true, false, true, true, false, true, true, true, true, true } },
        { 2, false, true, { true, true, false, false, true, true, true, true, true, true } },
        { 2, true, true, { true, false, true, false, true, true, true, true, true, true } },
    };
    const std::vector<juce::Component*> watched { &child (band1Knob), &child (band2Knob), &child (band2Follower), &child (band3Knob),
                                                  &child (band3Follower), &child (link12Button), &child (link23Button),
                                                  &child (crossover12Knob), &child (crossover23Knob), &child (linearPhaseLabel) };
    for (const auto& c : cases)
    {
        setMode (c.bandIndex, 0);
        setLinks (c.link12, c.link23);
        EXPECT_EQ (visibility (watched), c.shown) << c.bandIndex << " " << c.link12 << " " << c.link23;
        // The linear-phase On button shows only with two or more bands.
        EXPECT_EQ (child (linearPhaseOnButton).isVisible(), c.bandIndex > 0);
        // A visible follower takes its knob's exact place and is disabled, so only the knob it
        // follows moves it.
        if (child (band2Follower).isVisible())
        {
            EXPECT_EQ (child (band2Follower).getBounds(), child (band2Knob).getBounds());
            EXPECT_FALSE (child (band2Follower).isEnabled());
        }
        if (child (band3Follower).isVisible())
        {
            EXPECT_EQ (child (band3Follower).getBounds(), child (band3Knob).getBounds());
        }
    }

    struct Place
    {
        int bandIndex;
        std::vector<std::pair<EditorChild, Bounds>> bounds;
    };
    // With two bands the crossover fills the 96-pixel gap from 352 to 448 and the link button is
    // centred on 400. With three, the knobs sit 256 apart at 48, 304 and 560, and the crossovers
    // shrink to fill the 64-pixel gaps.
    const Place places[] = {
        { 0, { { band1Knob, { 304, 220, 192, 192 } } } },
        { 1, { { band1Knob, { 160, 220, 192, 192 } }, { band2Knob, { 448, 220, 192, 192 } },
               { link12Button, { 388, 304, 24, 24 } }, { crossover12Knob, { 352, 358, 96, 60 } } } },
        { 2, { { band1Knob, { 48, 220, 192, 192 } }, { band2Knob, { 304, 220, 192, 192 } }, { band3Knob, { 560, 220, 192, 192 } },
               { link12Button, { 260, 304, 24, 24 } }, { link23Button, { 516, 304, 24, 24 } },
               { crossover12Knob, { 240, 362, 64, 60 } }, { crossover23Knob, { 496, 362, 64, 60 } } } },
    };
    // Links off, so each layout shows the real band knobs and not their followers.
    setLinks (false, false);
    for (const auto& place : places)
    {
        setMode (place.bandIndex, 1);
        for (const auto& [index, bounds] : place.bounds)
            EXPECT_EQ (child (index).getBounds(), bounds) << place.bandIndex << ": child " << index;
    }

    // Accessible texts follow the layout.
    setMode (0, 0);
    // The same knob is "Push Amount" with one band and gets low, mid or high wording once there
    // are more.
    EXPECT_EQ (child (band1Knob).getTitle(), "Push Amount");
    setMode (1, 0);
    EXPECT_EQ (child (band2Knob).getTitle(), "Push High Amount");
    EXPECT_EQ (child (link12Button).getTitle(), "Low/High link");
    EXPECT_EQ (child (crossover12Knob).getDescription(), "Adjusts the crossover frequency between low and high band.");
    setMode (2, 0);
    EXPECT_EQ (child (band2Knob).getTitle(), "Push Mid Amount");
    EXPECT_EQ (child (band1Knob).getDescription(), "Adjusts the processing intensity in the low band.");
    EXPECT_EQ (child (link23Button).getDescription(), "Links push amounts of mid and high band.");
}

TEST_F (EditorTest, SwitchingALinkFreezesTheDistanceAndLeavesTheFollowersValue)
{
    setMode (1, 0);
    // Band 1 at 0.2 and band 2 at 0.6 leave a distance of 0.4.
    turn (band1Knob, 0.2);
    turn (band2Knob, 0.6);

    // Switching the link on stores band 2 minus band 1 = 0.4 as the offset and shows the follower
    // at band 2's value, 0.6.
    clickButton (link12Button);
    EXPECT_EQ (getRaw (internal(), ParameterIds::band12Link), 1.0f);
    EXPECT_NEAR (getRaw (internal(), ParameterIds::band12LinkOffset), 0.4f, 1.0e-3f);
    ASSERT_TRUE (child (band2Follower).isVisible());
    EXPECT_NEAR (knob (band2Follower).getValue(), 0.6, 1.0e-3);

    // Turning band 1 to 0.5 moves the follower to 0.5 + 0.4 = 0.9. The host's band-2 push stays at
    // 0.6 while the link is on.
    turn (band1Knob, 0.5);
    EXPECT_NEAR (knob (band2Follower).getValue(), 0.9, 1.0e-3);
    EXPECT_NEAR (getRaw (host(), ParameterIds::band2Push), 0.6f, 1.0e-3f);

    // Unlinking writes the follower's 0.9 into band 2's knob and into its host parameter.
    clickButton (link12Button);
    EXPECT_EQ (getRaw (internal(), ParameterIds::band12Link), 0.0f);
    EXPECT_TRUE (child (band2Knob).isVisible());
    EXPECT_NEAR (knob (band2Knob).getValue(), 0.9, 1.0e-3);
    EXPECT_NEAR (getRaw (host(), ParameterIds::band2Push), 0.9f, 1.0e-3f);
}

TEST_F (EditorTest, FollowerIsClampedToTheKnobsRange)
{
    setMode (1, 0);
    turn (band1Knob, 0.8);
    // Offset 0.5 with band 1 at 0.8 would put the follower at 1.3. It shows 1.0, the top of the
    // range, while the stored offset stays 0.5.
    setRaw (internal(), ParameterIds::band12LinkOffset, 0.5f);
    setLinks (true, false);
    EXPECT_NEAR (getRaw (internal(), ParameterIds::band12LinkOffset), 0.5f, 1.0e-3f);
    EXPECT_EQ (knob (band2Follower).getValue(), 1.0);

    // Unlinking then writes the clamped 1.0 to band 2, not 1.3.
    clickButton (link12Button);
    EXPECT_EQ (knob (band2Knob).getValue(), 1.0);
    EXPECT_EQ (getRaw (host(), ParameterIds::band2Push), 1.0f);
}

TEST_F (EditorTest, UnlinkingTheLowerPairKeepsTheTopBandWhereItWas)
{
    setMode (2, 0);
    // With band 1 at 0.9 and offsets 0.3 and -0.5, band 2's follower clamps 1.2 to 1.0. Band 3's
    // follower shows 0.9 + 0.3 - 0.5 = 0.7, taken from the unclamped 1.2 rather than from the 1.0
    // on screen.
    turn (band1Knob, 0.9);
    setRaw (internal(), ParameterIds::band12LinkOffset, 0.3f);
    setRaw (internal(), ParameterIds::band23LinkOffset, -0.5f);
    setLinks (true, true);
    EXPECT_EQ (knob (band2Follower).getValue(), 1.0);
    EXPECT_NEAR (knob (band3Follower).getValue(), 0.7, 1.0e-3);

    // Unlinking 1/2 makes band 2 a free 1.0, so the 2/3 offset becomes 0.7 - 1.0 = -0.3, which
    // keeps band 3 at 0.7.
    clickButton (link12Button);
    EXPECT_NEAR (getRaw (internal(), ParameterIds::band23LinkOffset), -0.3f, 1.0e-3f);
    EXPECT_EQ (knob (band2Knob).getValue(), 1.0);
    ASSERT_TRUE (child (band3Follower).isVisible());
    EXPECT_NEAR (knob (band3Follower).getValue(), 0.7, 1.0e-3);
}

TEST_F (EditorTest, FewerBandsHideTheTopFollowerAndMoreShowItAgain)
{
    setMode (2, 0);
    setLinks (false, true);
    EXPECT_TRUE (child (band3Follower).isVisible());

    // Two bands hide both band 3's knob and its follower, even though the 2/3 link is still on.
    setMode (1, 0);
    EXPECT_FALSE (child (band3Follower).isVisible());
    EXPECT_FALSE (child (band3Knob).isVisible());

    // Back at three bands the follower returns in band 3's place at x 560.
    setMode (2, 0);
    EXPECT_TRUE (child (band3Follower).isVisible());
    EXPECT_EQ (child (band3Follower).getBounds(), Bounds (560, 220, 192, 192));
}

TEST_F (EditorTest, RestoredLinksKeepTheirOffsetsAndPushes)
{
    setMode (1, 0);
    turn (band1Knob, 0.2);
    turn (band2Knob, 0.7);

    // A state saved with the link on: band 1 moved since the link froze an offset of 0.4.
    QuorvaneAudioProcessor saved;
    // Mode 1 is band index 1 with character 0, following bandIndex + 3 x character as in setMode.
    setRaw (saved.getInternalParameters(), ParameterIds::mode, 1.0f);
    setRaw (saved.getHostParameters(), ParameterIds::band1Push, 0.5f);
    setRaw (saved.getHostParameters(), ParameterIds::band2Push, 0.3f);
    setRaw (saved.getInternalParameters(), ParameterIds::band12Link, 1.0f);
    setRaw (saved.getInternalParameters(), ParameterIds::band12LinkOffset, 0.4f);

    // Restored on another thread, as some hosts do: the editor hears of it afterwards.
    const auto restore = [this, &saved]
    {
        juce::MemoryBlock state;
        saved.getStateInformation (state);
        // setStateInformation runs on a separate thread and is joined before the messages it
        // posted are delivered on this one.
        std::thread loader ([&] { processor.setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
        loader.join();
        deliverPostedMessages (3);
    };

    restore();
    // The offset 0.4 and band-2 push 0.3 arrive as saved, not recomputed from band 1's 0.5 (0.5 +
    // 0.4 = 0.9).
    EXPECT_NEAR (getRaw (internal(), ParameterIds::band12LinkOffset), 0.4f, 1.0e-3f);
    EXPECT_NEAR (getRaw (host(), ParameterIds::band2Push), 0.3f, 1.0e-3f);
    ASSERT_TRUE (child (band2Follower).isVisible());

    // And back to a state with the link off: its band-2 push stays.
    setRaw (saved.getInternalParameters(), ParameterIds::band12Link, 0.0f);
    // Band 1 moves before this restore, so any band-2 value derived from it would differ from the
    // saved 0.3.
    turn (band1Knob, 0.1);
    restore();
    EXPECT_NEAR (getRaw (host(), ParameterIds::band2Push), 0.3f, 1.0e-3f);
    EXPECT_TRUE (child (band2Knob).isVisible());
    EXPECT_NEAR (knob (band2Knob).getValue(), 0.3, 1.0e-3);
}

TEST_F (EditorTest, ControlParameterIndices)
{
    // Looks up a parameter's host index by its id.
    const auto indexOf = [this] (const char* id) { return host().getParameter (id)->getParameterIndex(); };
    EXPECT_EQ (editor->getControlParameterIndex (child (band1Knob)), indexOf (ParameterIds::band1Push));
    EXPECT_EQ (editor->getControlParameterIndex (child (enableButton)), indexOf (ParameterIds::enable));

    // A knob's text box answers for its knob.
    auto& textBox = *child (clipperKnob).getChildComponent (0);
    // The text box has no component ID of its own, yet the editor still answers with the clipper's
    // index.
    EXPECT_TRUE (textBox.getComponentID().isEmpty());
    EXPECT_EQ (editor->getControlParameterIndex (textBox), indexOf (ParameterIds::clipper));

    // The link, mode, character, oversampling and linear-phase buttons, the logo area and the
    // editor itself all answer -1, since none of them is tied to a host parameter index.
    for (const auto index : { link12Button, twoBandButton, pushButton, oversampling2xButton, linearPhaseOnButton, leftLogoArea })
        EXPECT_EQ (editor->getControlParameterIndex (child (index)), -1) << "child " << index;
    EXPECT_EQ (editor->getControlParameterIndex (*editor), -1);
}

TEST_F (EditorTest, ModeButtonsAndRestoredModesDriveTheLayout)
{
    clickButton (threeBandButton);
    clickButton (stressButton);
    // 3-Band is band index 2 and Stress is character 2, so the mode is 2 + 3 x 2 = 8.
    EXPECT_EQ (getRaw (internal(), ParameterIds::mode), 8.0f);
    EXPECT_TRUE (child (band3Knob).isVisible());

    const auto before = snapshot();
    QuorvaneAudioProcessor saved;
    setRaw (saved.getInternalParameters(), ParameterIds::mode, 4.0f); // "2-Band Push"
    juce::MemoryBlock state;
    saved.getStateInformation (state);
    // The restore runs on this thread; the delivered messages then update the toggles and the
    // layout.
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    deliverPostedMessages (3);

    EXPECT_TRUE (button (twoBandButton).getToggleState());
    EXPECT_TRUE (button (pushButton).getToggleState());
    EXPECT_FALSE (button (stressButton).getToggleState());
    EXPECT_FALSE (child (band3Knob).isVisible());
    EXPECT_EQ (child (band1Knob).getBounds(), Bounds (160, 220, 192, 192));

    // The background was drawn again: the glow behind the third knob is gone.
    const auto after = snapshot();
    int changed = 0;
    // Every fourth pixel over the third knob's area (x 560 to 760, y 200 to 420) gives 50 x 55
    // points, and more than 100 of them must change.
    for (int y = 200; y < 420; y += 4)
        for (int x = 560; x < 760; x += 4)
            changed += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 100);
}

TEST_F (EditorTest, SnapshotsOfEveryMode)
{
    const char* const characterNames[] = { "nice", "push", "stress" };
    std::vector<juce::Image> pictures;
    for (int character = 0; character < 3; ++character)
    {
        for (int bandIndex = 0; bandIndex < 3; ++bandIndex)
        {
            // Each of the nine modes is saved under a name such as "2band-push.png" for people to
            // look at.
            setMode (bandIndex, character);
            const auto image = snapshot();
            savePng (image, juce::String (bandIndex + 1) + "band-" + characterNames[character] + ".png");
            ASSERT_EQ (image.getWidth(), 800);

            // The panel left of the visualiser.
            EXPECT_EQ (pixelAt (image, 20, 450), 0xff21222bu) << bandIndex << " " << character;
            if (character == 0) // under the top panel, where only "Push" and "Stress" have a damage plate
            {
                EXPECT_EQ (pixelAt (image, 250, 100), 0xff20202cu) << bandIndex;
            }
            pictures.push_back (image);
        }
    }

    // Every mode looks different from every other.
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b)
        {
            int differing = 0;
            for (int y = 0; y < 600; y += 8)
                for (int x = 0; x < 800; x += 8)
                    differing += pictures[a].getPixelAt (x, y) != pictures[b].getPixelAt (x, y) ? 1 : 0;
            EXPECT_GT (differing, 10) << a << " vs " << b;
        }

    // At twice the scale the cached 2x background is drawn as it is.
    const auto sharp = snapshot (2.0f);
    EXPECT_EQ (sharp.getWidth(), 1600);
    // (40, 900) is (20, 450) at twice the scale, so it must show the same panel colour.
    EXPECT_EQ (pixelAt (sharp, 40, 900), 0xff21222bu);
}

TEST_F (EditorTest, LinkStateDimsThePlateOnTheNextPaint)
{
    setMode (1, 0);
    const auto unlinked = snapshot();
    setLinks (true, false);
    // The links are set without any explicit repaint; the next snapshot already shows the dimmed
    // plate.
    const auto linked = snapshot();

    // The "HIGH" / "PUSH" texts of the band-2 plate turn grey; band 1's stay.
    const auto whitePixels = [] (const juce::Image& image, Bounds area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getBrightness() > 0.95f ? 1 : 0;
        return count;
    };
    // Each plate is the 112 x 112 square set 40 pixels into a band knob's 192 x 192 bounds.
    const Bounds band1Plate (160 + 40, 220 + 40, 112, 112), band2Plate (448 + 40, 220 + 40, 112, 112);
    // Brightness above 0.95 counts as white text. Band 2's plate has more than 20 such pixels
    // unlinked and none linked, while band 1's count does not change.
    EXPECT_GT (whitePixels (unlinked, band2Plate), 20);
    EXPECT_EQ (whitePixels (linked, band2Plate), 0);
    EXPECT_EQ (whitePixels (linked, band1Plate), whitePixels (unlinked, band1Plate));
}

TEST_F (EditorTest, CreditsText)
{
    // Only the shape of the text is checked: its opening line with the version, an empty line
    // before the support contact, and an empty line after the web address.
    const auto text = CreditsPopupComponent::getText();
    EXPECT_TRUE (text.startsWith ("Quorvane\nVersion: 1.2.0 / "));
    EXPECT_TRUE (text.contains ("\n\nsupport@"));
    EXPECT_TRUE (text.contains ("https://quorvane.example\n\n"));
}

//==============================================================================
TEST_F (EditorTest, LogoAreasOpenTheCreditsAndAnyClickOrKeyClosesThem)
{
    QUORVANE_SKIP_WITHOUT_DISPLAY();
    const OnDesktop window (*editor);
    auto& popup = child (credits);

    // Both logo areas, the left at (80, 50) and the right at (700, 30), open the same popup.
    for (const auto logo : { juce::Point<int> (80, 50), juce::Point<int> (700, 30) })
    {
        window.click (logo);
        ASSERT_TRUE (popup.isVisible()) << logo.toString();
        EXPECT_TRUE (popup.isEnabled());

        // The popup covers the controls: this click closes it and switches no mode.
        window.click (child (threeBandButton).getBounds().getCentre());
        EXPECT_FALSE (popup.isVisible());
        EXPECT_FALSE (button (threeBandButton).getToggleState());
    }

    window.click ({ 80, 50 });
    ASSERT_TRUE (popup.isVisible());
    // A key press also closes the popup, returns false, and leaves it disabled as well as hidden.
    EXPECT_FALSE (popup.keyPressed (juce::KeyPress ('x')));
    EXPECT_FALSE (popup.isVisible());
    EXPECT_FALSE (popup.isEnabled());
}

TEST_F (EditorTest, EscapeAndBackgroundClicksTakeTheFocusAway)
{
    QUORVANE_SKIP_WITHOUT_DISPLAY();
    const OnDesktop window (*editor);
    const juce::KeyPress escape (juce::KeyPress::escapeKey);

    // With nothing focused, Escape is not consumed.
    EXPECT_FALSE (editor->keyPressed (escape));

    child (clipperKnob).grabKeyboardFocus();
    if (! child (clipperKnob).hasKeyboardFocus (true))
        GTEST_SKIP() << "the window got no keyboard focus";
    // With the clipper focused, Escape takes the focus away and is consumed. A second press finds
    // nothing to unfocus and returns false.
    EXPECT_TRUE (editor->keyPressed (escape));
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    EXPECT_FALSE (editor->keyPressed (escape));

    child (clipperKnob).grabKeyboardFocus();
    // (400, 120) lies below the top labels, which end at y 92, and above the mode row at y 124,
    // between the mode and character groups, on bare background. A click there also drops the
    // focus.
    window.click ({ 400, 120 });
    EXPECT_FALSE (child (clipperKnob).hasKeyboardFocus (true));
}
} // namespace quorvane::test
