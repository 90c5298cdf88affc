// tarvex_media_onset: plays engine documents side by side in one process, each in an engine of its
// own, in real time at 48 kHz in blocks of 512, on one audio thread as a host plays several
// instances, with a constant input of 0.25. It prints, for each, how long after its load its
// output was first heard, and its media lines once the time is up. For measuring how a file that
// does not answer (on quorvane_hung_fs) holds up the files of other engines in the process.
//
//   tarvex_media_onset [--seconds S] <document>...
#include "EngineDocumentFile.h"
#include "MediaStates.h"
#include "RealTimePacing.h"

#include "datamodel/TarvexDataModel.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <vector>

namespace
{
namespace core = tarvexlib::TarvexCore;

struct Played
{
    juce::String document;
    core::InstanceHolder engine = std::make_unique<core::TarvexInstance>();
    double loadedAt = 0.0, heardAt = -1.0;
};

double now() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    double seconds = 5.0;
    std::vector<Played> played;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--seconds" && i + 1 < argc)
            seconds = juce::String (argv[++i]).getDoubleValue();
        else
            played.emplace_back().document = arg;
    }
    if (played.empty() || ! (seconds > 0.0))
    {
        std::cerr << "usage: tarvex_media_onset [--seconds S] <document>...\n";
        return 1;
    }

    for (auto& p : played)
    {
        juce::String error;
        const auto bytes = quorvane::enginerender::readDocumentFile (juce::File::getCurrentWorkingDirectory().getChildFile (p.document), error);
        if (! bytes || ! quorvane::enginerender::loadDocument (p.engine, *bytes, error))
        {
            std::cerr << p.document << ": " << error << "\n";
            return 2;
        }
        p.loadedAt = now();
        core::prepare (p.engine, sampleRate, blockSize, 2, 0, false);
        p.engine->liveHostValues = p.engine->documentHostValues;
    }

    const quorvane::tools::RealTimePacing pacing (sampleRate);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto numBlocks = (juce::int64) (seconds * sampleRate / blockSize);

    for (juce::int64 b = 0; b < numBlocks; ++b)
    {
        pacing.waitUntilDue (b * blockSize);

        for (auto& p : played)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.25f, blockSize);
            midi.clear();
            core::process (p.engine, block, midi);
            if (p.heardAt < 0.0 && block.getMagnitude (0, blockSize) > 0.0f)
                p.heardAt = now();
        }
    }

    for (auto& p : played)
    {
        core::release (p.engine);
        std::cout << "engine:       " << p.document << ": ";
        if (p.heardAt < 0.0)
            std::cout << "never heard in " << seconds << " s\n";
        else
            std::cout << "heard " << juce::String ((p.heardAt - p.loadedAt) / 1000.0, 3) << " s after its load\n";
        quorvane::enginerender::printMediaStates (quorvane::enginerender::mediaStates (*p.engine->dataModel), std::cout);
    }
    return 0;
}
