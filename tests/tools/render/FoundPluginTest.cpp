#include "FoundPlugin.h"
#include "RenderHost.h"
#include "support/SampleFileFixtures.h"
#include "support/ToolProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace quorvane::render
{
namespace
{
    using tarvex::test::TemporaryFolder;

    juce::File builtModule()
    {
        return builtPluginBundle().getChildFile ("Contents").getChildFile ("x86_64-linux").getChildFile ("Quorvane.so");
    }

    // A copy of the built bundle, named name.vst3 (its module name.so), in folder; its module.
    juce::File copyBundle (const TemporaryFolder& folder, const juce::String& name)
    {
        const auto module = folder.folder.getChildFile (name + ".vst3/Contents/x86_64-linux/" + name + ".so");
        EXPECT_TRUE (module.getParentDirectory().createDirectory() && builtModule().copyFileTo (module));
        return module;
    }

    struct stat statusOf (const juce::File& file)
    {
        struct stat status {};
        EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &status), 0);
        return status;
    }

    // Whether the file of this status is mapped into this process (a module loaded from it).
    bool isMapped (const struct stat& file)
    {
        std::ifstream maps ("/proc/self/maps");
        for (std::string line; std::getline (maps, line);)
        {
            unsigned int major = 0, minor = 0;
            unsigned long inode = 0;
            if (std::sscanf (line.c_str(), "%*s %*s %*s %x:%x %lu", &major, &minor, &inode) == 3 && inode == file.st_ino
                && ::makedev (major, minor) == file.st_dev)
                return true;
        }
        return false;
    }
} // namespace

// What JUCE loads from a bundle is the module found in it: a file put in the module's place after
// the find is never loaded, and the load is refused, saying why; a bundle left alone loads the
// module found there.
TEST (FoundPlugin, AModuleSwappedIntoTheBundleAfterTheFindIsNeverLoaded)
{
    const TemporaryFolder folder;
    const auto swapped = copyBundle (folder, "Swapped");
    const auto decoy = folder.folder.getChildFile ("decoy.so");
    ASSERT_TRUE (builtModule().copyFileTo (decoy));
    const auto decoyStatus = statusOf (decoy);

    const auto found = FoundPlugin::find (folder.path ("Swapped.vst3"));
    ASSERT_TRUE (found.wasFound()) << found.getError();
    ASSERT_TRUE (decoy.moveFileTo (swapped));
    const auto loaded = loadPlugin (found, 48000.0, 512);
    EXPECT_EQ (loaded.instance, nullptr);
    EXPECT_EQ (loaded.exitCode, tools::unusableInput);
    EXPECT_TRUE (loaded.error.contains ("Swapped.vst3/Contents/x86_64-linux/Swapped.so was replaced after it was found, and is not loaded"))
        << loaded.error;
    EXPECT_FALSE (isMapped (decoyStatus));

    const auto kept = copyBundle (folder, "Kept");
    const auto keptStatus = statusOf (kept);
    const auto keptLoad = loadPlugin (folder.path ("Kept.vst3"), 48000.0, 512);
    ASSERT_NE (keptLoad.instance, nullptr) << keptLoad.error;
    EXPECT_TRUE (isMapped (keptStatus));
}

// An output that is the plug-in's module, or any file in its bundle (however it is named), is
// refused as an output that is the input is, and the bundle is left as it was.
TEST (FoundPlugin, AnOutputInThePlugInsBundleIsRefused)
{
    const TemporaryFolder folder;
    const auto module = copyBundle (folder, "Copy");
    ASSERT_EQ (::symlink (module.getParentDirectory().getFullPathName().toRawUTF8(), folder.path ("into-bundle").toRawUTF8()), 0);
    const auto before = statusOf (module);

    const std::pair<juce::String, const char*> cases[] = {
        { module.getFullPathName(), "it is the plug-in's module (" },
        { folder.path ("Copy.vst3/Contents/new.wav"), "it is in the plug-in's bundle (" },
        { folder.path ("into-bundle/new.wav"), "it is in the plug-in's bundle (" },
        { folder.path ("into-bundle/Copy.so"), "it is the plug-in's module (" },
    };
    for (const auto& [output, mentions] : cases)
    {
        SCOPED_TRACE (output);
        const auto run = test::runTool (QUORVANE_RENDER_EXECUTABLE, { "--plugin", folder.path ("Copy.vst3"), "--signal", "noise", "--seconds",
                                                                      "0.01", "--output", output });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains (mentions)) << run.output;
    }
    const auto after = statusOf (module);
    EXPECT_EQ (after.st_ino, before.st_ino);
    EXPECT_EQ (after.st_mtime, before.st_mtime);
    EXPECT_EQ (folder.folder.getChildFile ("Copy.vst3").findChildFiles (juce::File::findFilesAndDirectories, true).size(), 3);
}
} // namespace quorvane::render
