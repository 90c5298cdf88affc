#include "IrVerbDocument.h"

#include "support/MessagePump.h"
#include "support/SampleFileFixtures.h"
#include "support/TestFolder.h"
#include "support/ToolProcess.h"

#include <gtest/gtest.h>

// tarvex_render under an address-space limit (ulimit -v), as sandboxes and plug-in bridges set one.
// Where the limit falls decides what fails for want of memory (the graph's build, the decoded
// file, the prepared response, its convolvers), and it falls differently on every machine: the
// render must end with a code of its own at each, never an abort (5 when its output lacks the
// response).
TEST (TarvexRenderMemoryLimit, ARenderEndsWithItsOwnCodeAtEveryLimit)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer runtimes reserve more address space than such a limit leaves";
#else
    const auto folder = tarvex::test::uniqueTestFolder ("memory-limit");
    ASSERT_TRUE (folder.createDirectory());
    // A 60 s stereo response: 23 MB decoded, and several times that prepared.
    const auto response = folder.getChildFile ("response.wav");
    const auto wav = tarvex::test::makeWav ({ .numChannels = 2, .numFrames = 60 * 48000 });
    ASSERT_TRUE (response.replaceWithData (wav.getData(), wav.getSize()));
    const auto document = folder.getChildFile ("verb.xml");
    ASSERT_TRUE (document.replaceWithText (quorvane::test::irVerbDocument (response.getFullPathName())));
    const auto mediaLine = quorvane::test::irVerbMediaLine (response.getFullPathName());

    for (const rlim_t megabytes : { 150, 200, 250, 300, 400 })
    {
        SCOPED_TRACE (juce::String ((int) megabytes) + " MB");
        quorvane::test::ToolOptions options;
        options.addressSpaceLimit = megabytes << 20;
        quorvane::test::ToolProcess render (TARVEX_RENDER_EXECUTABLE,
                                            { document.getFullPathName(), "--signal", "noise", "--seconds", "0.5", "--output",
                                              folder.getChildFile ("out.wav").getFullPathName() },
                                            options);
        ASSERT_TRUE (render.finishWithin (quorvane::test::hangGuardMs)) << render.output;
        EXPECT_EQ (render.exitCode(), render.output.contains (mediaLine + "out of memory") ? 5 : 0) << render.output;
        EXPECT_FALSE (render.output.contains ("terminate called")) << render.output;
        // The response either played or failed for want of memory, and the line says which; a
        // graph that could not be built asked for no response at all.
        EXPECT_TRUE (render.output.contains (mediaLine + "loaded") || render.output.contains (mediaLine + "out of memory")
                     || (render.output.contains ("could not build the document's graph") && render.output.contains (mediaLine + "not read: not played")))
            << render.output;
    }
    folder.deleteRecursively();
#endif
}
