#include "RenderFilePlaygrounds.h"
#include "RenderHost.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

// Which files both render hosts read, run as a user runs them: a relative input, side-chain input,
// document or plug-in is found as `cat` finds it, from the working folder itself, and what was found
// is what is read, whatever the name leads to meanwhile.
namespace
{
using quorvane::test::ToolUser;
using quorvane::test::runTool;
using namespace quorvane::test::renderfiles;

// 2400 samples of stereo noise at 48 kHz, as a WAV file's bytes.
juce::MemoryBlock wavOf2400Samples()
{
    juce::MemoryBlock bytes;
    {
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream, 48000.0, 2, 32, {}, 0));
        const auto audio = quorvane::tools::makeTestSignal (quorvane::tools::TestSignal::noise, 2, 2400, 48000.0);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return bytes;
}

// What each host reads, named relatively: an input, a side-chain input, a document, a plug-in.
struct ReadFile
{
    const char* name;
    const char* option;
};

const ReadFile readFiles[] { { "in.wav", "--input" }, { "sc.wav", "--sidechain" }, { "doc.xml", "--document" }, { "Quorvane.vst3", "--plugin" } };

mode_t modeOf (const juce::File& file)
{
    struct stat status {};
    ::stat (file.getFullPathName().toRawUTF8(), &status);
    return status.st_mode & 07777;
}

bool reads (const Host& host, const ReadFile& file)
{
    const juce::String option (file.option);
    return option == "--input" || (host.lead.isEmpty() ? option == "--plugin" : option != "--plugin");
}

// The arguments that read every file a host reads by name from the working folder (relative
// names), or only the one given (the rest absolute, or left to their defaults).
juce::StringArray readingArguments (const Host& host, const juce::String& output, const ReadFile* onlyThis = nullptr)
{
    juce::StringArray args;
    for (const auto& file : readFiles)
        if (reads (host, file) && (onlyThis == nullptr || onlyThis == &file))
            args.addArray ({ file.option, file.name });
    if (! host.lead.isEmpty() && onlyThis != nullptr && juce::String (onlyThis->option) != "--document")
        args.addArray (host.lead);
    if (host.lead.isEmpty() && onlyThis != nullptr && juce::String (onlyThis->option) != "--input")
        args.addArray ({ "--signal", "noise", "--seconds", "0.05" });
    if (output.isNotEmpty())
        args.addArray ({ "--output", output });
    return args;
}

class RenderInputFiles : public testing::Test
{
protected:
    // The files every host reads, in the folder where (a path, or /proc's link to a folder held
    // open), the runner's own: or, given decoys, a file of each name that no render can use.
    void putReadFiles (const juce::String& where, uid_t owner, bool decoys = false) const
    {
        const auto place = [&] (const char* name) { return juce::File (where + "/" + name); };
        for (const auto* name : { "in.wav", "sc.wav" })
            EXPECT_TRUE (decoys ? place (name).replaceWithText ("private") : place (name).replaceWithData (wav.getData(), wav.getSize()));
        EXPECT_TRUE (decoys ? place ("doc.xml").replaceWithText ("private") : juce::File (QUORVANE_EXAMPLE_DOCUMENT).copyFileTo (place ("doc.xml")));
        if (decoys)
        {
            const auto module = place ("Quorvane.vst3/Contents/x86_64-linux/Quorvane.so");
            EXPECT_TRUE (module.create() && module.replaceWithText ("private"));
        }
        else
        {
            EXPECT_EQ (::symlink (quorvane::render::builtPluginBundle().getFullPathName().toRawUTF8(), place ("Quorvane.vst3").getFullPathName().toRawUTF8()), 0);
        }
        for (const auto& file : readFiles)
            if (::geteuid() == 0)
            {
                EXPECT_EQ (::lchown (place (file.name).getFullPathName().toRawUTF8(), owner, owner), 0);
            }
    }

    const ToolUser user = ToolUser::ordinary ({ QUORVANE_RENDER_EXECUTABLE, TARVEX_RENDER_EXECUTABLE, QUORVANE_EXAMPLE_DOCUMENT,
                                                quorvane::render::builtPluginBundle().getFullPathName() });
    const juce::MemoryBlock wav = wavOf2400Samples();
};
} // namespace

// A working folder whose parent the user may not search, or deeper than the kernel names, has its
// files read as `cat` reads them; from one that was removed, where `cat` finds nothing, a relative
// name is refused with exit 3 (nothing can be found or made there), and never read from elsewhere.
// Messages name each file as typed.
TEST_F (RenderInputFiles, RelativeInputsAreFoundFromTheWorkingFolderItself)
{
    for (const auto& runner : runners (user))
        for (const auto& host : hosts)
        {
            SCOPED_TRACE (host.name + (" as " + runner.name));
            Playground p (defaultFileSystem, runner);
            WorkingFoldersNotFoundByName folders (p, [&] (const juce::String& folder) { putReadFiles (folder, runner.uid); });
            const auto& [open, gone, deep] = std::tie (folders.open, folders.gone, folders.deep);
            for (const auto& file : readFiles)
                deep.willHold (file.name);
            deep.willHold ("out.wav");

            for (const auto& [what, folder] : { std::pair ("a folder whose parent the user may not search", open.fd),
                                                std::pair ("a folder deeper than the kernel names", deep.deepest()) })
            {
                SCOPED_TRACE (what);
                auto options = runner.options;
                options.workingFolder = folder;
                const auto run = runTool (host.program, readingArguments (host, "out.wav"), options);
                EXPECT_EQ (run.exitCode, 0) << run.output;
                EXPECT_TRUE (isWavOf2400Samples (juce::File ("/proc/self/fd/" + juce::String (folder) + "/out.wav")));
                for (const auto& file : readFiles)
                    if (reads (host, file) && juce::String (file.option) != "--plugin")
                    {
                        EXPECT_EQ (runTool ("/bin/cat", { file.name }, options).exitCode, 0) << file.name;
                    }
            }

            auto options = runner.options;
            options.workingFolder = gone.fd;
            const auto output = p.path ("removed.wav");
            for (const auto& file : readFiles)
            {
                if (! reads (host, file))
                    continue;
                SCOPED_TRACE (file.option);
                const auto run = runTool (host.program, readingArguments (host, output, &file), options);
                EXPECT_EQ (run.exitCode, 3) << run.output;
                EXPECT_TRUE (run.output.contains (juce::String (file.name) + ": the working folder was removed: nothing can be found in it")) << run.output;
                EXPECT_FALSE (p.file ("removed.wav").exists());
                EXPECT_NE (runTool ("/bin/cat", { file.name }, options).exitCode, 0);
            }

            EXPECT_TRUE (runTool (host.program, { "--help" }).output.contains ("3 output not written (or interrupted, or a relative name read from a working folder that was removed)"));

            // Through /proc's link to it, the folder is named as typed.
            auto args = readingArguments (host, output, &readFiles[0]);
            args.set (args.indexOf ("in.wav"), "/proc/self/cwd/in.wav");
            const auto run = runTool (host.program, args, options);
            EXPECT_EQ (run.exitCode, 3) << run.output;
            EXPECT_TRUE (run.output.contains ("/proc/self/cwd/in.wav: its folder /proc/self/cwd was removed: nothing can be found in it")) << run.output;
        }
}

// The user works in a folder "shared" inside another user's folder, whose owner keeps exchanging it
// with a link of theirs to the user's private folder, where files of the same names lie that no
// render can use. Each render finds its relative names from the working folder itself, so every one
// reads what the folder it started in holds, loads the plug-in found there, and writes there.
TEST_F (RenderInputFiles, RelativeInputsStayInAWorkingFolderSwappedForALink)
{
    constexpr int rendersEach = 12; // most read a private file or module when the names were joined to the folder's
    for (const auto& runner : runners (user))
        for (const auto& host : hosts)
        {
            SCOPED_TRACE (host.name + (" as " + runner.name));
            const auto fill = [&] (Playground& p)
            {
                putReadFiles (p.path ("private"), runner.uid, true);
                putReadFiles (p.path ("home/shared"), runner.uid);
            };
            renderInAWorkingFolderSwappedForALink (runner, host, rendersEach, fill,
                                                   [&host] (const juce::String& output) { return readingArguments (host, output); });
        }
}

// In a sandbox without the kernel's /proc (a mount namespace of the render's own, with an empty
// tmpfs on /proc, or a folder there whose self/fd/N are files no render can use), both hosts read
// what they found through descriptors of their own: absolute and relative documents and inputs
// render as with /proc, bit for bit, and the build's module loads by its absolute name; a relative
// --plugin is refused, saying that it needs /proc. Nothing at /proc/self/fd/N is read. The output
// gets its permissions as with /proc: from the umask, or from the file it replaces.
TEST_F (RenderInputFiles, WithoutTheKernelsProcWhatWasFoundIsRead)
{
    if (! quorvane::test::canMountOverProc())
        GTEST_SKIP() << "no mount namespace can be made here (it needs root): renders without /proc are not tried";
#if defined(__SANITIZE_ADDRESS__)
    // Its runtime reads its options from /proc/self/environ: without /proc its leak check runs
    // whatever they say, and fails at every exit for want of /proc.
    GTEST_SKIP() << "the tools are built with the address sanitizer, which needs /proc: renders without /proc are not tried";
#endif

    for (const auto& runner : runners (user))
        for (const auto& host : hosts)
        {
            SCOPED_TRACE (host.name + (" as " + runner.name));
            Playground p (defaultFileSystem, runner);
            putReadFiles (p.root.getFullPathName(), runner.uid);
            p.folder ("planted");
            p.folder ("planted/self");
            p.folder ("planted/self/fd");
            for (int descriptor = 0; descriptor < 64; ++descriptor)
                p.write ("planted/self/fd/" + juce::String (descriptor), "private");
            p.write ("planted/self/status", "Name:\tx\nUmask:\t0000\n");
            const OpenFolder here (p.root);

            // Every file the host reads but the plug-in (the build's own, by its absolute name).
            const auto readingEach = [&] (bool absolute)
            {
                juce::StringArray args;
                for (const auto& file : readFiles)
                    if (reads (host, file) && juce::String (file.option) != "--plugin")
                        args.addArray ({ file.option, absolute ? p.path (file.name) : juce::String (file.name) });
                args.addArray ({ "--output", "out.wav" });
                return args;
            };
            auto options = runner.options;
            options.workingFolder = here.fd;
            ASSERT_EQ (runTool (host.program, readingEach (false), options).exitCode, 0);
            juce::MemoryBlock withProc;
            ASSERT_TRUE (p.file ("out.wav").loadFileAsData (withProc) && p.file ("out.wav").deleteFile());

            for (const auto& [what, proc] : { std::pair ("an empty /proc", std::string()), std::pair ("files at /proc/self/fd/N", p.path ("planted").toStdString()) })
            {
                options.procFolder = proc;
                for (const auto absolute : { false, true })
                {
                    SCOPED_TRACE (juce::String (what) + (absolute ? ", absolute names" : ", relative names"));
                    const auto run = runTool (host.program, readingEach (absolute), options);
                    EXPECT_EQ (run.exitCode, 0) << run.output;
                    juce::MemoryBlock written;
                    EXPECT_TRUE (p.file ("out.wav").loadFileAsData (written) && written == withProc);
                    p.file ("out.wav").deleteFile();
                }

                // The output gets the permissions the umask gives, and keeps those of a file it replaces.
                const auto mask = ::umask (027);
                const auto made = runTool (host.program, readingEach (false), options);
                EXPECT_EQ (made.exitCode, 0) << made.output;
                EXPECT_EQ (modeOf (p.file ("out.wav")), 0640);
                ::chmod (p.path ("out.wav").toRawUTF8(), 0604);
                const auto replaced = runTool (host.program, readingEach (false), options);
                EXPECT_EQ (replaced.exitCode, 0) << replaced.output;
                EXPECT_EQ (modeOf (p.file ("out.wav")), 0604);
                ::umask (mask);
                p.file ("out.wav").deleteFile();

                if (host.lead.isEmpty())
                {
                    SCOPED_TRACE (what);
                    auto args = readingEach (false);
                    args.addArray ({ "--plugin", "Quorvane.vst3" });
                    const auto run = runTool (host.program, args, options);
                    EXPECT_EQ (run.exitCode, 2) << run.output;
                    EXPECT_TRUE (run.output.contains ("cannot load the plug-in in Quorvane.vst3: a relative name needs the kernel's /proc")) << run.output;
                    EXPECT_FALSE (p.file ("out.wav").exists());
                }
            }
        }
}

// Names are the bytes given, UTF-8 or not, as `cat` and `>` take them: files in a folder whose name
// is not UTF-8 are read and written by relative and absolute names, a plug-in's bundle among them;
// a bundle whose own name is not UTF-8, which the framework cannot take, is refused before anything
// is rendered. Messages show such bytes as \xNN.
TEST_F (RenderInputFiles, NamesAreTheBytesGiven)
{
    const std::string folder = "d\xff", bundle = "\xfe.vst3";
    for (const auto& runner : runners (user))
        for (const auto& host : hosts)
        {
            SCOPED_TRACE (host.name + (" as " + runner.name));
            Playground p (defaultFileSystem, runner);
            p.folder ("files");
            putReadFiles (p.path ("files"), runner.uid);
            const OpenFolder here (p.root);
            ASSERT_EQ (::renameat (here.fd, "files", here.fd, folder.c_str()), 0);
            ASSERT_EQ (::symlinkat (quorvane::render::builtPluginBundle().getFullPathName().toRawUTF8(), here.fd, bundle.c_str()), 0);
            // The framework, which removes the playground, cannot name these.
            const juce::ScopeGuard renamedBack { [&]
            {
                ::renameat (here.fd, folder.c_str(), here.fd, "files");
                ::unlinkat (here.fd, bundle.c_str(), 0);
            } };
            auto options = runner.options;
            options.workingFolder = here.fd;

            for (const auto& base : { std::string(), p.root.getFullPathName().toStdString() + "/" })
            {
                SCOPED_TRACE (base.empty() ? "relative names" : "absolute names");
                std::vector<std::string> args;
                for (const auto& file : readFiles)
                    if (reads (host, file))
                        args.insert (args.end(), { file.option, base + folder + "/" + file.name });
                args.insert (args.end(), { "--output", base + folder + "/out.wav" });
                const auto run = quorvane::test::runToolOnBytes (host.program, args, options);
                EXPECT_EQ (run.exitCode, 0) << run.output;
                EXPECT_TRUE (run.output.contains ("d\\xff/out.wav")) << run.output;
                const auto writtenIn = ::openat (here.fd, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                EXPECT_TRUE (isWavOf2400Samples (juce::File ("/proc/self/fd/" + juce::String (writtenIn) + "/out.wav")));
                ::unlinkat (writtenIn, "out.wav", 0);
                ::close (writtenIn);
            }

            // Named, not read: the name shown as given.
            const auto missing = host.lead.isEmpty() ? std::vector<std::string> { "--input", folder + "/missing.wav", "--output", "out.wav" }
                                                     : std::vector<std::string> { folder + "/missing.xml", "--output", "out.wav" };
            const auto notFound = quorvane::test::runToolOnBytes (host.program, missing, options);
            EXPECT_EQ (notFound.exitCode, 2) << notFound.output;
            EXPECT_TRUE (notFound.output.contains (host.lead.isEmpty() ? "cannot read the audio file d\\xff/missing.wav: No such file or directory"
                                                                       : "cannot read the document d\\xff/missing.xml: No such file or directory"))
                << notFound.output;
            if (host.lead.isEmpty())
            {
                const auto refused = quorvane::test::runToolOnBytes (host.program, { "--plugin", bundle, "--output", "out.wav" }, options);
                EXPECT_EQ (refused.exitCode, 2) << refused.output;
                EXPECT_TRUE (refused.output.contains ("cannot load the plug-in in \\xfe.vst3: its name holds bytes that are not UTF-8")) << refused.output;
            }
            EXPECT_FALSE (p.file ("out.wav").exists());
        }
}

// A name is anyone's, and a terminal obeys the control characters in it (ESC starts a command, a
// newline splits a line): messages and summaries show them as they show bytes that are not UTF-8,
// as \xNN, and a backslash as \\, so that no name passes for a shown one; the rest, accents
// included, is itself. The files are read and written by those names all the same.
TEST_F (RenderInputFiles, ControlCharactersInNamesAreShownEscaped)
{
    // ESC [2J (clear the screen), a newline, the C1 control CSI, a backslash before what reads as
    // an escape, an accent.
    const std::string folder = "d\x1b[2J\n\xc2\x9b\\x1b\xc3\xa9";
    const auto shown = juce::String::fromUTF8 ("d\\x1b[2J\\x0a\\xc2\\x9b\\\\x1b\xc3\xa9");
    for (const auto& runner : runners (user))
        for (const auto& host : hosts)
        {
            SCOPED_TRACE (host.name + (" as " + runner.name));
            Playground p (defaultFileSystem, runner);
            p.folder ("files");
            putReadFiles (p.path ("files"), runner.uid);
            const OpenFolder here (p.root);
            ASSERT_EQ (::renameat (here.fd, "files", here.fd, folder.c_str()), 0);
            const juce::ScopeGuard renamedBack { [&] { ::renameat (here.fd, folder.c_str(), here.fd, "files"); } };
            auto options = runner.options;
            options.workingFolder = here.fd;
            const auto runWith = [&] (std::vector<std::string> args, const std::string& output)
            {
                for (const auto& file : readFiles)
                    if (reads (host, file))
                        args.insert (args.end(), { file.option, folder + "/" + file.name });
                args.insert (args.end(), { "--output", folder + "/" + output });
                const auto run = quorvane::test::runToolOnBytes (host.program, args, options);
                EXPECT_FALSE (run.output.containsChar (0x1b) || run.output.containsChar (0x9b)) << run.output;
                return run;
            };

            const auto rendered = runWith ({}, "out.wav");
            EXPECT_EQ (rendered.exitCode, 0) << rendered.output;
            EXPECT_TRUE (rendered.output.contains (" " + shown + "/out.wav\n")) << rendered.output; // the written: line
            if (! host.lead.isEmpty())
            {
                EXPECT_TRUE (rendered.output.contains ("document:     " + shown + "/doc.xml\n")) << rendered.output;
            }

            const auto refused = runWith ({}, "in.wav");
            EXPECT_EQ (refused.exitCode, 1) << refused.output;
            EXPECT_TRUE (refused.output.contains ("--output: " + shown + "/in.wav: it is the input (" + shown + "/in.wav)")) << refused.output;

            const auto missing = host.lead.isEmpty() ? std::vector<std::string> { "--input", folder + "/missing.wav", "--output", "out.wav" }
                                                     : std::vector<std::string> { folder + "/missing.xml", "--output", "out.wav" };
            const auto notFound = quorvane::test::runToolOnBytes (host.program, missing, options);
            EXPECT_EQ (notFound.exitCode, 2) << notFound.output;
            EXPECT_TRUE (notFound.output.contains ((host.lead.isEmpty() ? "cannot read the audio file " : "cannot read the document ") + shown
                                                   + (host.lead.isEmpty() ? "/missing.wav" : "/missing.xml") + ": No such file or directory"))
                << notFound.output;
            EXPECT_FALSE (p.file ("out.wav").exists());
        }
}
