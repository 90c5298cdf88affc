// What the host is told of the plug-in's latency, decided from plain inputs: restores, changes of
// settings and their application, rates set up, prepares, and the engine's reports of its latency
// and of its builds.

#include "processor/ToldLatency.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane
{
namespace
{
    using Answer = ToldLatency::Answer;
    using Graph = tarvex::GraphLatency;

    // One input and what it must answer (the latency to tell now, or nothing), and whether a hold
    // stands afterwards. The engine's builds: the graph it plays, and the last request whose build
    // ended without a graph.
    struct Step
    {
        // Each kind matches one ToldLatency input that run dispatches. The latency field is
        // optional because set-up and prepare may happen at a rate where no graph exists.
        enum Kind { restoring, restored, changed, applied, setUp, prepared, engine, report } kind;
        std::optional<int> latency;  // restored, applied (the settings'), set up, prepared, engine
        std::uint32_t changes = 0;   // applied
        std::uint32_t request = 0;   // applied, prepared
        tarvex::BuildReport builds;  // applied, prepared, report
        Answer answer;
        bool holding = false;
    };

    // A restore always leaves a hold standing, even when it tells nothing because the latency was
    // already told.
    Step restore (int latency, Answer answer) { return { Step::restored, latency, 0, 0, {}, answer, true }; }
    // A restore that begins to write its settings, and a setting changed; they answer nothing.
    Step restoring (bool holding) { return { Step::restoring, {}, 0, 0, {}, {}, holding }; }
    Step change (bool holding) { return { Step::changed, {}, 0, 0, {}, {}, holding }; }
    // The BuildReport pairs the graph that plays with the last request whose build ended without a
    // graph. A Graph gives its latency first and then the request it was built for.
    Step apply (std::uint32_t changes, std::uint32_t request, Graph playing, Answer answer, bool holding, std::uint32_t unbuilt = 0,
                std::optional<int> settings = {})
    {
        return { Step::applied, settings, changes, request, { playing, unbuilt }, answer, holding };
    }
    Step setUp (std::optional<int> latency, Answer answer, bool holding) { return { Step::setUp, latency, 0, 0, {}, answer, holding }; }
    Step prepare (std::optional<int> latency, std::uint32_t request, Graph playing, Answer answer, bool holding)
    {
        return { Step::prepared, latency, 0, request, { playing, 0 }, answer, holding };
    }
    Step engine (int latency, Answer answer, bool holding) { return { Step::engine, latency, 0, 0, {}, answer, holding }; }
    Step report (Graph playing, std::uint32_t unbuilt, Answer answer, bool holding)
    {
        return { Step::report, {}, 0, 0, { playing, unbuilt }, answer, holding };
    }

    // Steps that give no answer return an empty answer, so the test can check them the same way as
    // the others. A latency is dereferenced only for kinds whose helper always sets it.
    Answer run (ToldLatency& told, const Step& step)
    {
        switch (step.kind)
        {
            case Step::restoring: told.restoreBegins(); return {};
            case Step::restored:  return told.restored (*step.latency);
            case Step::changed:   told.settingChanged(); return {};
            case Step::applied:   return told.changesApplied (step.changes, step.request, step.builds, step.latency);
            case Step::setUp:     return told.rateSetUp (step.latency);
            case Step::prepared:  return told.prepared (step.latency, step.request, step.builds);
            case Step::engine:    return told.engineLatencyChanged (*step.latency);
            case Step::report:    return told.buildsReported (step.builds);
        }
        return {};
    }

    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };

    const auto none = Answer();
    // This is the largest request number, used to test the wrap-around from last to 1.
    constexpr auto last = 0xffffffffu;
} // namespace

TEST (ToldLatency, DecidesWhatTheHostIsToldAndWhen)
{
    // Each step gives the answer expected and whether a hold stands afterwards. In the first case,
    // engine 2304 tells 2304, and the same latency again tells nothing. The graph report then
    // tells nothing, engine 0 tells 0, and the report of a graph with latency 47 tells 47, because
    // without a hold nothing else stands between the engine and the host.
    const Case cases[] = {
        { "without a hold the engine's latency is told once per change",
          { engine (2304, 2304, false), engine (2304, none, false), report ({ 2304, 3 }, 0, none, false), engine (0, 0, false),
            report ({ 47, 4 }, 0, 47, false) } },

        { "a restore's latency stands until its own graph plays, and goes then although nothing changed",
          { report ({ 0, 5 }, 0, none, false), restore (2304, 2304), apply (1, 7, { 0, 5 }, none, true),
            report ({ 0, 6 }, 0, none, true), engine (4096, none, true), report ({ 4096, 6 }, 0, none, true),
            report ({ 2304, 7 }, 0, none, false), engine (0, 0, false) } },

        { "the restore's graph is told when its latency is not the restored one",
          { restore (1234, 1234), apply (1, 7, { 0, 5 }, none, true), report ({ 2304, 8 }, 0, 2304, false) } },

        { "a build for the restore's request that ends without a graph tells the graph that plays on",
          { restore (2304, 2304), apply (1, 7, { 0, 5 }, none, true), report ({ 0, 5 }, 7, 0, false),
            engine (4096, 4096, false) } },

        { "so does a later build that replaced it and ended without a graph, but not an earlier one",
          { restore (2304, 2304), apply (1, 7, { 0, 5 }, none, true), report ({ 0, 5 }, 6, none, true),
            report ({ 0, 5 }, 8, 0, false) } },

        { "a restore that asked for no build, of settings whose build had ended without a graph, ends at once",
          { restore (2304, 2304), apply (1, 7, { 0, 5 }, 0, false, 7) } },

        { "the hold waits for the restore's changes, which were queued, whatever the engine plays",
          { restore (2304, 2304), report ({ 0, 9 }, 9, none, true), engine (0, none, true), apply (1, 9, { 0, 9 }, 0, false) } },

        { "an application that brought in no restore leaves the hold as it is",
          { restore (2304, 2304), apply (0, 5, { 0, 5 }, none, true), report ({ 0, 5 }, 0, none, true) } },

        { "of two applications reported out of order the later one counts",
          { restore (10, 10), restore (20, 20), apply (2, 9, { 0, 5 }, none, true), apply (1, 7, { 0, 7 }, none, true),
            report ({ 0, 8 }, 0, none, true), report ({ 30, 9 }, 0, 30, false) } },

        { "a second restore before the first one's graph holds until its own graph",
          { restore (10, 10), apply (1, 7, { 0, 5 }, none, true), restore (20, 20), report ({ 10, 7 }, 0, none, true),
            apply (2, 8, { 10, 7 }, none, true), report ({ 20, 8 }, 0, none, false), engine (5, 5, false) } },

        { "a prepare at a new rate holds the settings' latency there until the graph of its request",
          { report ({ 2304, 4 }, 0, 2304, false), prepare (4608, 6, { 2304, 4 }, 4608, true), report ({ 2304, 5 }, 0, none, true),
            engine (2304, none, true), report ({ 4608, 6 }, 0, none, false), engine (4096, 4096, false) } },

        { "an offline prepare, whose graph already plays, settles at once on that graph's latency",
          { prepare (4608, 6, { 4608, 6 }, 4608, false), prepare (2304, 7, { 2310, 7 }, 2310, false) } },

        { "a prepare during a restore's hold tells the restore at the prepared rate, and holds for the prepare's request",
          { restore (1234, 1234), apply (1, 3, { 0, 0 }, none, true), prepare (2304, 4, { 0, 0 }, 2304, true),
            report ({ 2117, 3 }, 0, none, true), report ({ 2304, 4 }, 0, none, false), engine (0, 0, false) } },

        { "a prepare whose build is refused ends its hold on the graph that plays on",
          { prepare (2117, 4, { 2304, 3 }, 2117, true), report ({ 2304, 3 }, 4, 2304, false) } },

        { "request numbers wrap around",
          { restore (5, 5), apply (1, last, { 0, last - 1 }, none, true), report ({ 0, last - 1 }, 0, none, true),
            report ({ 7, 1 }, 0, 7, false), restore (9, 9), apply (2, 2, { 7, 1 }, none, true), report ({ 7, 1 }, 3, 7, false) } },

        { "a restore of the latency already told tells nothing",
          { engine (2304, 2304, false), restore (2304, none), apply (1, 2, { 2304, 2 }, none, false) } },

        { "a rate set up tells the settings' latency there, held until a prepare asks for it and its graph plays",
          { report ({ 2304, 4 }, 0, 2304, false), setUp (4608, 4608, true), report ({ 2304, 4 }, 0, none, true),
            engine (2304, none, true), prepare (4608, 6, { 2304, 4 }, none, true), report ({ 2304, 5 }, 0, none, true),
            report ({ 4608, 6 }, 0, none, false) } },

        { "a restore after a rate set up holds until a prepare too",
          { setUp (4608, 4608, true), restore (2304, 2304), apply (1, 5, { 0, 5 }, none, true), report ({ 0, 5 }, 0, none, true),
            prepare (4608, 6, { 0, 5 }, 4608, true), report ({ 4608, 6 }, 0, none, false) } },

        { "a rate set up back at the one prepared holds until the graph of the last request, which may play already",
          { report ({ 2304, 4 }, 0, 2304, false), setUp (4608, 4608, true), prepare (2304, 4, { 2304, 4 }, 2304, false) } },

        { "a rate set up at which no graph is built tells nothing, and a later hold waits for a prepare",
          { setUp ({}, none, false), restore (2304, 2304), apply (1, 5, { 2304, 5 }, none, true), prepare ({}, 6, { 2304, 5 }, none, true),
            report ({ 2304, 5 }, 6, none, false) } },

        { "a prepare whose settings' graph plays holds nothing",
          { report ({ 7, 5 }, 0, 7, false), prepare ({}, 5, { 7, 5 }, none, false) } },

        { "settings changed while inactive are held at the prepare until their graph plays",
          { report ({ 0, 5 }, 0, none, false), change (false), apply (1, 6, { 0, 5 }, none, false),
            prepare (2304, 6, { 0, 5 }, 2304, true), report ({ 0, 5 }, 0, none, true), report ({ 2304, 6 }, 0, none, false) } },

        { "a change still queued at the prepare holds until it is applied and its graph plays",
          { change (false), prepare (2304, 5, { 0, 5 }, 2304, true), report ({ 0, 5 }, 0, none, true),
            apply (1, 6, { 0, 5 }, none, true, 0, 2304), report ({ 2304, 6 }, 0, none, false) } },

        { "while a hold stands, a change applied tells the settings' latency it leaves",
          { restore (2304, 2304), apply (1, 7, { 0, 5 }, none, true, 0, 2304), change (true), apply (2, 8, { 0, 5 }, 0, true, 0, 0),
            report ({ 0, 7 }, 0, none, true), report ({ 0, 8 }, 0, none, false) } },

        { "while a restore writes its settings no hold ends; the restore then decides",
          { restore (2304, 2304), apply (1, 7, { 0, 5 }, none, true), restoring (true), change (true),
            apply (2, 7, { 2304, 7 }, none, true), report ({ 2304, 7 }, 0, none, true), restore (47, 47),
            apply (3, 8, { 2304, 7 }, none, true), report ({ 47, 8 }, 0, none, false) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ToldLatency told;
        // The latency told starts at 0 before any answer. Every answer that is given replaces it,
        // and told() must match it after each step.
        int expected = 0;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE ("step " + std::to_string (i));
            const auto& step = c.steps[i];
            const auto answer = run (told, step);
            EXPECT_EQ (answer, step.answer);
            // The hold is checked after every step, not only at the end, so a hold that ended
            // early and was later restarted would still fail.
            EXPECT_EQ (told.isHolding(), step.holding);
            if (answer.has_value())
                expected = *answer;
            EXPECT_EQ (told.told(), expected);
        }
    }
}
} // namespace quorvane
