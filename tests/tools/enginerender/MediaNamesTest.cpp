#include "CommandLineText.h"
#include "IrVerbDocument.h"

#include "tools/audio/RenderFilePlaygrounds.h"
#include "support/SampleFileFixtures.h"

#include <gtest/gtest.h>

#include <climits>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// How tarvex_render finds the media a document names, run as a user runs it: as `cat` finds them,
// an absolute name from the root and a rooted name that is no absolute path here (`\in.wav`,
// `C:in.wav`) from the working folder itself, as the kernel finds a relative name, never from the
// text of the folder's name; no name's text is tidied. Its media line shows the name as every name
// is shown (a backslash as \\, see tools::shownArgument).
namespace
{
using namespace quorvane::test::renderfiles;

// The state a media line must show for a name that `cat` run from the same folder as the same user
// made what it did of: read (audio, or the text of a file that holds none), or not, saying why
// where a name may not be followed (as a folder that may not be searched, too many links).
juce::String stateAsCatFinds (const quorvane::test::ToolRun& cat, const juce::MemoryBlock& read, const juce::MemoryBlock& audio)
{
    if (cat.exitCode == 0)
        return read == audio ? "loaded" : "unreadable";
    const auto why = cat.output.trimEnd().fromLastOccurrenceOf (": ", false, false);
    return why == "Permission denied" || why == "Too many levels of symbolic links" ? "cannot be reached: " + why
                                                                                    : juce::String ("missing (or not a regular file)");
}

// Each name is found as `cat` finds it from the working folder, by Sample devices and IR Verbs
// alike, as root and as an ordinary user: ".." steps up from where the walk stands, past a link,
// at the root, after a name that is missing or no folder (which ends the walk there, as a "/"
// after a file does), and a name longer than the kernel takes is not found. Where a walk of
// tidied text would have found another file than cat, that file holds no audio.
TEST (TarvexRenderMediaNames, NamesAreFoundAsCatFindsThem)
{
    const auto wav = tarvex::test::makeWav ({ .numChannels = 2, .numFrames = 2400 });
    const quorvane::test::ToolUser user = quorvane::test::ToolUser::ordinary ({ TARVEX_RENDER_EXECUTABLE });
    const auto* rootUser = ::getpwnam ("root");
    ASSERT_NE (rootUser, nullptr);
    const juce::String rootHome (rootUser->pw_dir);

    for (const auto& runner : runners (user))
    {
        SCOPED_TRACE ("as " + runner.name);
        Playground p (defaultFileSystem, runner);
        p.folder ("work");
        for (const auto* name : { "work/other", "work/other/sub", "work/closed" })
            p.folder (name);
        for (const auto* name : { "work/\\in.wav", "work/C:in.wav", "work/other/in.wav", "work/closed/in.wav" })
            EXPECT_TRUE (p.file (name).replaceWithData (wav.getData(), wav.getSize()));
        p.write ("work/in.wav", "private");
        p.link ("work/ldir", "other/sub");
        p.link ("work/chain0", "other/in.wav");
        for (int i = 1; i <= 40; ++i)
            p.link ("work/chain" + juce::String (i), "chain" + juce::String (i - 1));
        ASSERT_EQ (::chmod (p.path ("work/closed").toRawUTF8(), 0), 0);
        const juce::ScopeGuard opened { [&] { ::chmod (p.path ("work/closed").toRawUTF8(), 0755); } };

        const auto work = p.path ("work");
        const auto overLong = [&]
        {
            juce::String name = work;
            while (name.length() < PATH_MAX)
                name += "/other/..";
            return name + "/other/in.wav";
        }();
        const juce::StringArray samples {
            "/../in.wav", // the root's "..": the working folder's in.wav holds no audio
            "/.." + work + "/other/in.wav",
            work + "/ldir/../in.wav", // ldir leads to other/sub: other/in.wav
            work + "/nodir/../other/in.wav",
            work + "/in.wav/../other/in.wav",
            work + "/other/in.wav/",
            work + "/other/in.wav/.",
            work + "/./other/./in.wav",
            work + "/" + juce::String::repeatedString ("n", NAME_MAX + 1) + "/../other/in.wav",
            overLong,
            "/..",
            "\\in.wav",
            "C:in.wav",
            work + "/closed/in.wav", // a folder no ordinary user may search
            work + "/chain40",       // 41 links
            "~root/.." + work + "/other/in.wav", // a home an ordinary user may not search, then up from it
        };
        const juce::StringArray responses { "/../in.wav", work + "/ldir/../in.wav" };
        const auto document = p.write ("media.xml", quorvane::test::mediaDocument (samples, responses)).getFullPathName();

        const OpenFolder workingFolder (p.file ("work"));
        auto options = runner.options;
        options.workingFolder = workingFolder.fd;
        const juce::StringArray args { document, "--signal", "noise", "--seconds", "0.05", "--output", p.path ("out.wav") };
        const auto run = quorvane::test::runTool (TARVEX_RENDER_EXECUTABLE, args, options);
        EXPECT_EQ (run.exitCode, 5) << run.output; // "/.." is never a file

        // Each name as a shell hands it to cat ("~root" put in), cat's output caught in a file.
        const auto caught = p.file ("cat.out");
        const auto asCatFinds = [&] (const juce::String& name)
        {
            const auto shellName = name.startsWith ("~root/") ? rootHome + name.substring (5) : name;
            auto catOptions = options;
            catOptions.standardOutput = ::open (caught.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const auto cat = quorvane::test::runTool ("/bin/cat", { shellName }, catOptions);
            ::close (catOptions.standardOutput);
            juce::MemoryBlock read;
            caught.loadFileAsData (read);
            return stateAsCatFinds (cat, read, wav);
        };
        for (const auto& [kind, names] : { std::pair ("Sample", samples), std::pair ("IR Verb", responses) })
            for (int i = 0; i < names.size(); ++i)
            {
                const auto expected = quorvane::test::mediaLine (kind, i + 1, quorvane::tools::shownArgument (names[i])) + asCatFinds (names[i]) + "\n";
                EXPECT_TRUE (run.output.contains (expected)) << expected << run.output;
            }
    }
}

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
