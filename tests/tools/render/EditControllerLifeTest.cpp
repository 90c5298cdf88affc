// The built module's edit controller after terminate(), as hosts call it then: whatever its
// component has become (alive, terminated or released), a terminated controller answers every call
// as one without a plug-in does, never from the plug-in it let go of; and one initialized again
// works as a fresh one, with the same component or a new one, also while a late answer of its
// earlier life reads it.

#include "DirectVst3Host.h"
#include "support/EnvironmentValue.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace quorvane::render
{
namespace
{
    // The host's "Mode" ("poperation", outside the private set) in the component's saved state.
    double savedHostMode (DirectVst3Host& host)
    {
        auto stream = host.saveState();
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (stream->getData(), (int) stream->getSize()))
            for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == "poperation")
                    return param->getDoubleAttribute ("value", -1.0);
        return -1.0;
    }

    Steinberg::Vst::ParamID modeId (DirectVst3Host& host)
    {
        const auto info = host.findParameter ("Mode");
        EXPECT_TRUE (info.has_value());
        return info.has_value() ? info->id : Steinberg::Vst::kNoParamId;
    }
} // namespace

TEST (EditControllerLife, ATerminatedControllerAnswersWithoutThePlugInItLetGoOf)
{
    enum class Component
    {
        alive,
        terminated,
        released
    };

    for (const auto component : { Component::alive, Component::terminated, Component::released })
    {
        SCOPED_TRACE (component == Component::alive ? "component alive" : component == Component::terminated ? "component terminated" : "component released");
        DirectVst3Host host;
        ASSERT_TRUE (host.isLoaded()) << host.error;
        const auto mode = modeId (host);
        const auto state = host.saveState();

        // The host's own hold on the controller, which outlives the removal.
        const Steinberg::IPtr<Steinberg::Vst::IEditController> controller (&host.editController());
        if (component == Component::released)
        {
            host.remove (0, DirectVst3Host::ReleaseOrder::componentFirst);
        }
        else
        {
            EXPECT_EQ (controller->terminate(), Steinberg::kResultOk);
            if (component == Component::terminated)
            {
                EXPECT_EQ (host.component().terminate(), Steinberg::kResultOk);
            }
        }

        Steinberg::Vst::ParameterInfo info {};
        Steinberg::Vst::String128 text {};
        Steinberg::Vst::ParamValue value = -1.0;
        const Steinberg::Vst::TChar one[] = { '1', 0 };
        state->seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);

        EXPECT_EQ (controller->getParameterCount(), 0);
        EXPECT_EQ (controller->getParameterInfo (0, info), Steinberg::kResultFalse);
        EXPECT_EQ (controller->getParamStringByValue (mode, 0.5, text), Steinberg::kResultFalse);
        EXPECT_EQ (controller->getParamValueByString (mode, const_cast<Steinberg::Vst::TChar*> (one), value), Steinberg::kResultFalse);
        EXPECT_EQ (controller->getParamNormalized (mode), 0.0);
        EXPECT_EQ (controller->setParamNormalized (mode, 0.5), Steinberg::kResultFalse);
        EXPECT_EQ (controller->normalizedParamToPlain (mode, 0.25), 0.25);
        EXPECT_EQ (controller->plainParamToNormalized (mode, 0.25), 0.25);
        EXPECT_EQ (controller->setComponentState (state), Steinberg::kNotImplemented);
        EXPECT_EQ (controller->createView (Steinberg::Vst::ViewType::kEditor), nullptr);
        EXPECT_EQ (controller->setComponentHandler (nullptr), Steinberg::kResultTrue);

        const Steinberg::FUnknownPtr<Steinberg::Vst::IUnitInfo> units (controller);
        ASSERT_NE (units, nullptr);
        EXPECT_EQ (units->getUnitCount(), 1);
        EXPECT_EQ (units->getProgramListCount(), 0);

        const Steinberg::FUnknownPtr<Steinberg::Vst::IMidiMapping> midi (controller);
        ASSERT_NE (midi, nullptr);
        Steinberg::Vst::ParamID mapped = 0;
        EXPECT_EQ (midi->getMidiControllerAssignment (0, 0, Steinberg::Vst::kCtrlVolume, mapped), Steinberg::kResultFalse);

        for (const auto& fault : host.faults())
            ADD_FAILURE() << fault;
    }
}

// Disconnected, terminated, initialized again and connected (to its component, or to a new one
// after the old one's release): it lists the parameters, a value it is given reaches the component
// it is connected to, and its restarts reach the handler set after. So too when a restart of its
// earlier life is still unanswered as it is terminated (the plug-in is then kept for that answer
// until the controller is initialized again), and answered, reading it back, only after.
TEST (EditControllerLife, AControllerInitializedAgainWorksAsAFreshOne)
{
    const struct
    {
        const char* what;
        bool newComponent, restartUnanswered;
    } cases[] = {
        { "the same component", false, false },
        { "a new component", true, false },
        { "the same component, a restart unanswered", false, true },
        { "a new component, a restart unanswered", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DirectVst3Host::Behaviour behaviour;
        behaviour.readsValuesInEveryRestart = true;
        behaviour.answersOnceAllowed = c.restartUnanswered;
        DirectVst3Host host (behaviour);
        ASSERT_TRUE (host.isLoaded()) << host.error;
        const auto listed = host.editController().getParameterCount();
        const auto restoreWithLatency = [&host] (int savedLatency)
        {
            return host.restoreState (*stateOf ("<Quorvane version=\"2\" lts=\"" + juce::String (savedLatency)
                                                 + "\"><Internal><PARAM id=\"poperation\" value=\"3\"/></Internal></Quorvane>"));
        };

        if (c.restartUnanswered)
        {
            EXPECT_TRUE (restoreWithLatency (1234));
            EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsInside (0) > 0; }));
        }

        ASSERT_TRUE (host.initializeControllerAgain (0, c.newComponent));
        EXPECT_EQ (host.editController().getParameterCount(), listed);

        const auto mode = modeId (host);
        EXPECT_EQ (host.editController().setParamNormalized (mode, 3.0 / 8.0), Steinberg::kResultOk);
        EXPECT_EQ (savedHostMode (host), 3.0);

        host.allowAnswers();
        EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() == 0; }));
        constexpr int savedLatency = 4321;
        EXPECT_TRUE (restoreWithLatency (savedLatency));
        const auto handler = host.handlerCount (0) - 1;
        EXPECT_TRUE (host.waitForHost ([&] { return host.handlerRecord (0, handler).latencyRead == savedLatency; }));

        for (const auto& fault : host.faults())
            ADD_FAILURE() << fault;
    }
}

// A host whose answer to a restart of the controller's earlier life reads it back (every
// parameter's info, value and text) again and again, on the thread that brought the restart, while
// the host disconnects, terminates, initializes and connects the controller again (to the same
// component or a new one) on its own: the answer ends once the terminate() begins (inside the
// plug-in's wait), or only once the controller has been initialized again (past it, beside the new
// life's making). Every read finds the old parameters or the new ones whole, never freed ones (a
// count, ID, value or text no controller gives; freed memory is overwritten). Reads and the
// removal of the old parameters meet only now and then, so it goes round a few times.
TEST (EditControllerLife, AnAnswerReadingWhileTheControllerIsInitializedAgainReadsWholeParameters)
{
    ::mallopt (M_PERTURB, 0xa5);
    using ReadsAgain = DirectVst3Host::Behaviour::ReadsAgain;
    const struct
    {
        const char* what;
        ReadsAgain until;
        int rounds;
    } moments[] = {
        { "until the terminate() begins", ReadsAgain::untilTakeBackBegins, 2 },
        { "until initialized again", ReadsAgain::untilAllowed, test::environmentValue ("QUORVANE_STRESS_RUNS", 8) * 2 },
    };

    for (const auto& moment : moments)
    {
        SCOPED_TRACE (moment.what);
        DirectVst3Host::Behaviour behaviour;
        behaviour.readsValuesInEveryRestart = true;
        behaviour.readsAgain = moment.until;
        DirectVst3Host host (behaviour);
        ASSERT_TRUE (host.isLoaded()) << host.error;

        for (int round = 0; round < moment.rounds && host.faults().empty(); ++round)
        {
            SCOPED_TRACE ("round " + juce::String (round));
            const bool newComponent = round % 2 == 1;
            host.holdAnswers();
            int passes = 0;
            EXPECT_TRUE (host.waitForHost ([&] { passes = host.readPassesMade(); return true; }));
            EXPECT_TRUE (host.restoreState (*stateOf ("<Quorvane version=\"2\" lts=\"" + juce::String (1000 + round)
                                                       + "\"><Internal><PARAM id=\"poperation\" value=\"3\"/></Internal></Quorvane>")));
            EXPECT_TRUE (host.waitForHost ([&] { return host.readPassesMade() > passes; })); // reading, and on

            EXPECT_TRUE (host.initializeControllerAgain (0, newComponent));
            host.allowAnswers();
            EXPECT_TRUE (host.waitForHost ([&host] { return host.restartsWaiting() == 0; }));
        }

        for (const auto& fault : host.faults())
            ADD_FAILURE() << fault;
    }
}
} // namespace quorvane::render
