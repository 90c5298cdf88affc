#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// The benchmarks' main. JUCE is initialised here rather than by a static object: a static
// initialiser is destroyed after JUCE's own statics, and shutting the message manager down then
// crashes the process at exit.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
