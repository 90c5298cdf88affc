#pragma once

#include "ExitCode.h"
#include "FoundFile.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace quorvane::render
{
// A VST3 plug-in named on the command line: its bundle, found as `cat` finds the name (see
// tools::FoundFile), and the module in it, found in the bundle found where JUCE's VST3 hosting
// looks for it (Contents/<machine>-linux/<the bundle's name less .vst3>.so) and held open.
//
// JUCE loads a module only by a path it makes from the bundle's, so the module found is loaded
// before JUCE loads it, through /proc's entry for the descriptor held, which leads to that file
// whatever its name leads to; the path JUCE will load is then tried without loading anything
// (RTLD_NOLOAD), which the C library answers with the module already loaded, and takes as one of
// its names, only when that path leads to the same file. JUCE's load then finds it by that name
// and opens nothing: whatever takes the module's place in the bundle meanwhile is never loaded.
// Without /proc the module is loaded by the absolute name of its bundle, and only while that
// still leads to the module found; a relative name is refused there.
class FoundPlugin
{
public:
    FoundPlugin() = default;
    static FoundPlugin find (const juce::String& bundleName);

    FoundPlugin (FoundPlugin&&) noexcept = default;
    FoundPlugin& operator= (FoundPlugin&&) noexcept = default;

    bool wasFound() const { return error.isEmpty(); }
    const juce::String& getError() const { return error; } // why it was not, naming the bundle as typed
    tools::ExitCode getExitCode() const { return exitCode; }

    const tools::FoundFile& getBundle() const { return bundle; }
    const tools::FoundFile& getModule() const { return module; }

    // The module loaded from what was found, and the path JUCE is to be given for the bundle,
    // which leads JUCE's load to it; it stays loaded while the result lives (JUCE keeps its own
    // hold once it has loaded it). Null, with the reason in why, when it cannot be.
    class Hold;
    std::unique_ptr<Hold> load (juce::String& why) const;

private:
    tools::FoundFile bundle, module;
    juce::String frameworkPath; // the bundle, for JUCE: what its module's path is made from
    juce::String error;
    tools::ExitCode exitCode = tools::unusableInput;
};

class FoundPlugin::Hold
{
public:
    Hold (juce::String bundlePath, void* found, void* byPath) : path (std::move (bundlePath)), handles { found, byPath } {}
    ~Hold();
    Hold (const Hold&) = delete;
    Hold& operator= (const Hold&) = delete;

    const juce::String& getBundlePath() const { return path; }

private:
    const juce::String path;
    void* const handles[2]; // the C library's holds on the module: loaded as found, and by JUCE's path
};
} // namespace quorvane::render
