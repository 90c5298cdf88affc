/*
 * Tests the two radio-button attachments against the processor's internal choice parameters, using
 * buttons built as the editor builds them. ButtonGroup places its buttons in one parent and radio
 * group and clicks them through posted messages. GestureCounter, SelectionLog and ButtonActivity
 * observe gestures, selection broadcasts and button events. RadioButtonParameterAttachment maps
 * one group onto one parameter. The combined attachment maps two groups onto one parameter, whose
 * value the tests check as the first index plus three times the second.
 */
#include "editor/CombinedRadioButtonParameterAttachment.h"
#include "editor/RadioButtonParameterAttachment.h"
#include "plugin/processor/ProcessorFixtures.h"
#include "processor/ParameterIds.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace quorvane::test
{
namespace
{
    // Radio buttons as the editor makes them: in one parent, one radio group, clicking toggles.
    template <size_t N>
    struct ButtonGroup
    {
        ButtonGroup (juce::Component& parent, int groupId)
        {
            // Sharing a radio group id makes JUCE switch the other buttons off when one turns on,
            // and the switched-off buttons send their own change reports.
            for (auto& button : buttons)
            {
                parent.addAndMakeVisible (button);
                button.setRadioGroupId (groupId);
                button.setClickingTogglesState (true);
            }
        }

        // Raw pointers into buttons. Each attachment in these tests is declared after its group,
        // so it is destroyed before the buttons.
        juce::Array<juce::Button*> pointers()
        {
            juce::Array<juce::Button*> result;
            for (auto& button : buttons)
                result.add (&button);
            return result;
        }

        // The buttons that are on.
        std::vector<int> selected() const
        {
            std::vector<int> on;
            for (size_t i = 0; i < N; ++i)
                if (buttons[i].getToggleState())
                    on.push_back (static_cast<int> (i));
            return on;
        }

        // A user's click: the button goes down and up, then reports.
        void click (int index)
        {
            // triggerClick delivers the click through a posted message, so posted messages are
            // pumped before the test checks the result.
            buttons[static_cast<size_t> (index)].triggerClick();
            deliverPostedMessages (3);
        }

        std::array<juce::TextButton, N> buttons;
    };

    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~GestureCounter() override { parameter.removeListener (this); }
        void parameterValueChanged (int, float) override {}
        // Only gesture starts are counted, so any write-back from the attachment shows as at least
        // one.
        void parameterGestureChanged (int, bool starting) override { gestures += starting ? 1 : 0; }

        juce::AudioProcessorParameter& parameter;
        int gestures = 0;
    };

    struct SelectionLog : juce::ChangeListener
    {
        explicit SelectionLog (CombinedRadioButtonParameterAttachment& a) : attachment (a) { attachment.addChangeListener (this); }
        ~SelectionLog() override { attachment.removeChangeListener (this); }
        // Each broadcast records the pair of indices at that moment, so order and repeats are
        // kept.
        void changeListenerCallback (juce::ChangeBroadcaster*) override { seen.emplace_back (attachment.getIndexA(), attachment.getIndexB()); }

        CombinedRadioButtonParameterAttachment& attachment;
        std::vector<std::pair<int, int>> seen;
    };

    struct ButtonActivity : juce::Button::Listener
    {
        // Counts clicks and state changes together, so any touch of a button adds one.
        void buttonClicked (juce::Button*) override { ++events; }
        void buttonStateChanged (juce::Button*) override { ++events; }
        int events = 0;
    };

    class RadioAttachmentTest : public ::testing::Test
    {
    protected:
        juce::RangedAudioParameter& internal (const char* id) { return *processor.getInternalParameters().getParameter (id); }

        QuorvaneAudioProcessor processor;
        juce::Component parent;
    };
} // namespace

TEST_F (RadioAttachmentTest, ClickWritesTheClickedButtonsPositionDespiteTheSwitchOffReport)
{
    ButtonGroup<3> oversampling (parent, 3);
    RadioButtonParameterAttachment attachment (internal (ParameterIds::oversampling), oversampling.pointers());
    // The default value 0 selects the first button at construction.
    EXPECT_EQ (oversampling.selected(), std::vector<int> { 0 });

    // Clicking 1 also switches 0 off. The write must follow the clicked button, not the one
    // reporting its switch-off.
    oversampling.click (1);
    EXPECT_EQ (getRaw (processor.getInternalParameters(), ParameterIds::oversampling), 1.0f);
    EXPECT_EQ (oversampling.selected(), std::vector<int> { 1 });

    oversampling.click (2);
    EXPECT_EQ (getRaw (processor.getInternalParameters(), ParameterIds::oversampling), 2.0f);
}

TEST_F (RadioAttachmentTest, ParameterChangeSelectsItsButtonWithoutWritingBack)
{
    ButtonGroup<2> linearPhase (parent, 4);
    RadioButtonParameterAttachment attachment (internal (ParameterIds::linearPhase), linearPhase.pointers());
    GestureCounter gestures (internal (ParameterIds::linearPhase));

    // A parameter change updates the buttons without starting a gesture, so nothing is written
    // back.
    setRaw (processor.getInternalParameters(), ParameterIds::linearPhase, 1.0f);
    EXPECT_EQ (linearPhase.selected(), std::vector<int> { 1 });
    EXPECT_EQ (gestures.gestures, 0);

    // The value already shown leaves the buttons alone.
    ButtonActivity activity;
    for (auto& button : linearPhase.buttons)
        button.addListener (&activity);
    setRaw (processor.getInternalParameters(), ParameterIds::linearPhase, 1.0f);
    // Setting the same value again and sending an initial update must not click or change any
    // button.
    attachment.sendInitialUpdate();
    EXPECT_EQ (activity.events, 0);
    for (auto& button : linearPhase.buttons)
        button.removeListener (&activity);
}

TEST_F (RadioAttachmentTest, GroupsOfOtherSizesStayInRange)
{
    // Two buttons on a three-way choice, four on a switch: every value maps to a button.
    ButtonGroup<2> two (parent, 5);
    ButtonGroup<4> four (parent, 6);
    RadioButtonParameterAttachment onChoice (internal (ParameterIds::oversampling), two.pointers());
    RadioButtonParameterAttachment onSwitch (internal (ParameterIds::linearPhase), four.pointers());

    // The top value of each parameter lands on the last button: value 2 on button 1 of two, and
    // value 1 on button 3 of four.
    setRaw (processor.getInternalParameters(), ParameterIds::oversampling, 2.0f);
    setRaw (processor.getInternalParameters(), ParameterIds::linearPhase, 1.0f);
    EXPECT_EQ (two.selected(), std::vector<int> { 1 });
    EXPECT_EQ (four.selected(), std::vector<int> { 3 });

    // A single button always writes the start of the range.
    juce::Component single;
    ButtonGroup<1> one (single, 7);
    RadioButtonParameterAttachment onOne (internal (ParameterIds::oversampling), one.pointers());
    // The button is forced off first, so the click turns it on and writes a value.
    one.buttons[0].setToggleState (false, juce::dontSendNotification);
    one.click (0);
    // With one button, index 0 is the only value it can write.
    EXPECT_EQ (getRaw (processor.getInternalParameters(), ParameterIds::oversampling), 0.0f);
}

TEST_F (RadioAttachmentTest, CombinedClickWritesBandIndexPlusThreeTimesCharacter)
{
    ButtonGroup<3> bands (parent, 1);
    ButtonGroup<3> characters (parent, 2);
    CombinedRadioButtonParameterAttachment attachment (internal (ParameterIds::mode), bands.pointers(), characters.pointers());
    SelectionLog log (attachment);
    EXPECT_EQ (attachment.getIndexA(), 0);
    EXPECT_EQ (attachment.getIndexB(), 0);

    bands.click (2);
    characters.click (2);
    // Band 2 plus three times character 2 gives 2 + 3 × 2 = 8.
    EXPECT_EQ (getRaw (processor.getInternalParameters(), ParameterIds::mode), 8.0f);
    ASSERT_FALSE (log.seen.empty());
    // The last broadcast carries both final indices.
    EXPECT_EQ (log.seen.back(), std::make_pair (2, 2));
    EXPECT_EQ (bands.selected(), std::vector<int> { 2 });
    EXPECT_EQ (characters.selected(), std::vector<int> { 2 });
}

TEST_F (RadioAttachmentTest, CombinedParameterChangeSelectsBothGroupsAndNotifies)
{
    ButtonGroup<3> bands (parent, 1);
    ButtonGroup<3> characters (parent, 2);
    CombinedRadioButtonParameterAttachment attachment (internal (ParameterIds::mode), bands.pointers(), characters.pointers());
    SelectionLog log (attachment);
    GestureCounter gestures (internal (ParameterIds::mode));

    // 4 = 1 + 3 × 1, so both groups select their second button.
    setRaw (processor.getInternalParameters(), ParameterIds::mode, 4.0f); // "2-Band Push"
    EXPECT_EQ (bands.selected(), std::vector<int> { 1 });
    EXPECT_EQ (characters.selected(), std::vector<int> { 1 });
    EXPECT_EQ (gestures.gestures, 0);
    ASSERT_EQ (log.seen.size(), 1u);
    EXPECT_EQ (log.seen.back(), std::make_pair (1, 1));

    // The selection already shown still tells the listeners.
    attachment.sendInitialUpdate();
    EXPECT_EQ (log.seen.size(), 2u);
}

TEST_F (RadioAttachmentTest, CombinedValuesOutsideTheGroupsSelectNothing)
{
    ButtonGroup<3> bands (parent, 1);
    ButtonGroup<3> characters (parent, 2);
    CombinedRadioButtonParameterAttachment attachment (internal (ParameterIds::mode), bands.pointers(), characters.pointers());
    // 5 = 2 + 3 × 1 gives band 2 and character 1, the selection that the bad values below must
    // leave in place.
    setRaw (processor.getInternalParameters(), ParameterIds::mode, 5.0f);
    // The log is attached after the valid value, so it sees only changes caused by the values
    // below.
    SelectionLog log (attachment);

    // 9 would need a fourth character, and negative, huge, NaN and infinite values fit no pair
    // either.
    for (const auto value : { 9.0f, -1.0f, 1000.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        attachment.setValue (value);
        EXPECT_EQ (bands.selected(), std::vector<int> { 2 }) << value;
        EXPECT_EQ (characters.selected(), std::vector<int> { 1 }) << value;
        EXPECT_EQ (attachment.getIndexA(), 2);
        EXPECT_EQ (attachment.getIndexB(), 1);
    }
    // Rejected values change nothing, so no listener is told.
    EXPECT_TRUE (log.seen.empty());
}

TEST_F (RadioAttachmentTest, CombinedWithAnEmptyGroupDoesNothing)
{
    ButtonGroup<3> bands (parent, 1);
    // The second group is empty, so no combined value can be formed.
    CombinedRadioButtonParameterAttachment attachment (internal (ParameterIds::mode), bands.pointers(), {});
    bands.click (1);
    attachment.setValue (4.0f);
    EXPECT_EQ (getRaw (processor.getInternalParameters(), ParameterIds::mode), 0.0f);
    // Both the click and setValue are ignored: the parameter stays at 0 and index A stays at −1.
    EXPECT_EQ (attachment.getIndexA(), -1);
}
} // namespace quorvane::test
