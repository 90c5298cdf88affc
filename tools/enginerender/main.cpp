// tarvex_render: plays an engine document from the command line through the engine's facade, as
// the plug-in does. Run without arguments for the options; tools/enginerender/EngineRenderOptions.cpp
// lists them too.
#include "CommandLineText.h"
#include "EngineRenderTool.h"
#include "RenderStream.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <iostream>

int main (int argc, char** argv)
{
    // This thread is the host's message thread: the engine's latency reports arrive here.
    const juce::ScopedJuceInitialiser_GUI juce;
    quorvane::tools::stopOnSignals (quorvane::enginerender::stopWaiting);
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (quorvane::tools::argumentText (argv[i])); // file names as the bytes given
    return quorvane::enginerender::runEngineRender (args, std::cout, std::cerr, ::isatty (STDERR_FILENO) != 0);
}
