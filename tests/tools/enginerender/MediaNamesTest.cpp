#include "IrVerbDocument.h"

#include "tools/audio/RenderFilePlaygrounds.h"
#include "support/SampleFileFixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

// How tarvex_render finds the media a document names, run as a user runs it: a rooted name that is
// no absolute path here (`\in.wav`, `C:in.wav`) is found from the working folder itself, as the
// kernel finds a relative name, never from the text of the folder's name. Its media line shows the
// name as every name is shown (a backslash as \\, see tools::shownArgument).
namespace
{
using namespace quorvane::test::renderfiles;

// The user works in a folder "shared" inside another user's folder, whose owner keeps exchanging it
// with a link of theirs to the user's private folder, where files of the same names lie that no
// render can use (a file that is no audio: it would read as unreadable and fail the render). Each
// render of a document naming them plays those of the folder it started in.
TEST (TarvexRenderMediaNames, RootedNamesStayInAWorkingFolderSwappedForALink)
{
    constexpr int rendersEach = 12; // most read a private file when the names were joined to the folder's
    const juce::StringArray names { "\\in.wav", "C:in.wav" }, shownNames { "\\\\in.wav", "C:in.wav" };
    const auto wav = tarvex::test::makeWav ({ .numChannels = 2, .numFrames = 2400 });
    const quorvane::test::ToolUser user = quorvane::test::ToolUser::ordinary ({ TARVEX_RENDER_EXECUTABLE });

    for (const auto& runner : runners (user))
    {
        SCOPED_TRACE ("as " + runner.name);
        juce::String document;
        const auto fill = [&] (Playground& p)
        {
            for (const auto& name : names)
            {
                EXPECT_TRUE (p.file ("private/" + name).replaceWithText ("private"));
                EXPECT_TRUE (p.file ("home/shared/" + name).replaceWithData (wav.getData(), wav.getSize()));
                if (::geteuid() == 0)
                    for (const auto* folder : { "private/", "home/shared/" })
                    {
                        EXPECT_EQ (::chown (p.path (folder + name).toRawUTF8(), runner.uid, runner.gid), 0);
                    }
            }
            document = p.write ("media.xml", quorvane::test::mediaDocument (names, {})).getFullPathName();
        };
        const Host host { "tarvex_render", TARVEX_RENDER_EXECUTABLE, {} };
        renderInAWorkingFolderSwappedForALink (
            runner, host, rendersEach, fill,
            [&] (const juce::String& output)
            {
                auto args = arguments (host, "0.05", output);
                args.insert (0, document);
                return args;
            },
            [&] (const juce::String&, const quorvane::test::ToolRun& run)
            {
                for (int i = 0; i < names.size(); ++i)
                    EXPECT_TRUE (run.output.contains (quorvane::test::mediaLine ("Sample", i + 1, shownNames[i]) + "loaded\n")) << run.output;
            });
    }
}
} // namespace
