// Renders every mode offline through the processor into raw files, or compares such a set with an
// earlier one, so that a change that must keep the output can be checked sample by sample:
//
//   quorvane_mode_output write   <dir>               before the change
//   quorvane_mode_output compare <dir> [tolerance]   after it; exit code 1 on any difference
//   quorvane_mode_output profile <mode> <oversampling> <linear phase 0/1> <block size> [seconds]
//
// "profile" renders ten seconds (or the seconds given) of one setup with the parameters held, for an instruction-count
// profiler, whose counts (unlike times) do not depend on what else the machine runs:
//   valgrind --tool=callgrind --collect-atstart=no
//            --toggle-collect='quorvane::QuorvaneAudioProcessor::processBlockInternal*'
//            build/bench/quorvane_mode_output profile 8 0 0 512
// (processBlock itself only jumps to processBlockInternal, so toggling on it collects nothing.)
//
// Each render is two seconds of stereo noise at 48 kHz: the first half with the parameters held,
// the second half with every host parameter moving from block to block, as automation does. The
// files hold the left and the right channel one after the other as native 32-bit floats.

#include "processor/ParameterIds.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
namespace ids = quorvane::ParameterIds;

constexpr double sampleRate = 48000.0;
constexpr int compareBlockSize = 480;
constexpr int compareBlocks = 200;

struct Setup
{
    int mode;
    int oversampling;
    bool linearPhase;

    juce::String fileName() const
    {
        return "mode" + juce::String (mode) + "_os" + juce::String (oversampling) + (linearPhase ? "_lin" : "") + ".f32";
    }
};

std::vector<Setup> allSetups()
{
    std::vector<Setup> setups;
    for (int mode = 0; mode < 9; ++mode)
        for (int oversampling = 0; oversampling < 3; ++oversampling)
            for (const bool linearPhase : { false, true })
                setups.push_back ({ mode, oversampling, linearPhase });
    return setups;
}

void setNormalised (juce::AudioProcessorValueTreeState& parameters, const char* id, float value)
{
    if (auto* parameter = parameters.getParameter (id))
        parameter->setValueNotifyingHost (value);
}

juce::AudioBuffer<float> render (const Setup& setup, int numBlocksToRender = compareBlocks, int blockSize = compareBlockSize,
                                  bool moveParameters = true)
{
    quorvane::QuorvaneAudioProcessor processor;
    auto& internal = processor.getInternalParameters();
    auto& host = processor.getHostParameters();
    setNormalised (internal, ids::mode, internal.getParameter (ids::mode)->convertTo0to1 ((float) setup.mode));
    setNormalised (internal, ids::oversampling, internal.getParameter (ids::oversampling)->convertTo0to1 ((float) setup.oversampling));
    setNormalised (internal, ids::linearPhase, setup.linearPhase ? 1.0f : 0.0f);
    for (const auto* push : { ids::band1Push, ids::band2Push, ids::band3Push })
        setNormalised (host, push, 0.6f);

    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> audio (2, numBlocksToRender * blockSize);
    juce::Random random (17);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (channel, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));

    const char* const moving[] { ids::band1Push, ids::band2Push, ids::band3Push, ids::band12Crossover, ids::band23Crossover,
                                 ids::inputGain, ids::denoise, ids::clipper, ids::wetGain, ids::dryGain };

    juce::MidiBuffer midi;
    for (int block = 0; block < numBlocksToRender; ++block)
    {
        if (moveParameters && block >= numBlocksToRender / 2)
        {
            // Slow sweeps, each parameter at its own rate, with a jump now and then.
            for (size_t p = 0; p < std::size (moving); ++p)
            {
                const float phase = (float) block * 0.03f * (float) (p + 1);
                const float value = block % 37 == 0 ? 1.0f : 0.5f + 0.45f * std::sin (phase);
                setNormalised (host, moving[p], value);
            }
        }

        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, block * blockSize, blockSize);
        processor.processBlock (view, midi);
    }
    return audio;
}

bool writeRaw (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (! stream.openedOk())
        return false;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        stream.write (audio.getReadPointer (channel), sizeof (float) * (size_t) audio.getNumSamples());
    return stream.getStatus().wasOk();
}

bool readRaw (const juce::File& file, juce::AudioBuffer<float>& audio)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() != sizeof (float) * (size_t) audio.getNumSamples() * (size_t) audio.getNumChannels())
        return false;
    const auto* samples = static_cast<const float*> (data.getData());
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        std::copy_n (samples + (size_t) channel * (size_t) audio.getNumSamples(), audio.getNumSamples(), audio.getWritePointer (channel));
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    const juce::String command = argc > 1 ? argv[1] : "";

    if (command == "profile" && (argc == 6 || argc == 7))
    {
        const Setup setup { std::atoi (argv[2]), std::atoi (argv[3]), std::atoi (argv[4]) != 0 };
        const int profileBlockSize = std::max (1, std::atoi (argv[5]));
        const double seconds = argc == 7 ? std::max (0.1, std::atof (argv[6])) : 10.0;
        const auto audio = render (setup, (int) (seconds * sampleRate) / profileBlockSize, profileBlockSize, false);
        std::printf ("rendered %d samples, RMS %g\n", audio.getNumSamples(), (double) audio.getRMSLevel (0, 0, audio.getNumSamples()));
        return 0;
    }
    if (argc < 3 || (command != "write" && command != "compare"))
    {
        std::fprintf (stderr, "usage: %s write|compare <dir> [tolerance] | profile <mode> <oversampling> <linear phase> <block size> [seconds]\n", argv[0]);
        return 2;
    }

    const juce::File dir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const double tolerance = argc > 3 ? std::atof (argv[3]) : 0.0;
    dir.createDirectory();

    bool allSame = true;
    for (const auto& setup : allSetups())
    {
        const auto audio = render (setup);
        const auto file = dir.getChildFile (setup.fileName());

        if (command == "write")
        {
            if (! writeRaw (file, audio))
            {
                std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
                return 2;
            }
            continue;
        }

        juce::AudioBuffer<float> before (audio.getNumChannels(), audio.getNumSamples());
        if (! readRaw (file, before))
        {
            std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
            return 2;
        }

        // Largest difference, absolute and relative to the larger magnitude (NaN counts as a
        // difference unless both are NaN).
        double largestAbsolute = 0.0, largestRelative = 0.0;
        int differing = 0;
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const double a = audio.getSample (channel, i), b = before.getSample (channel, i);
                if (std::isnan (a) && std::isnan (b))
                    continue;
                if (a == b)
                    continue;
                ++differing;
                const double absolute = std::isfinite (a - b) ? std::abs (a - b) : INFINITY;
                largestAbsolute = std::max (largestAbsolute, absolute);
                largestRelative = std::max (largestRelative, absolute / std::max (std::abs (a), std::abs (b)));
            }

        const bool same = largestRelative <= tolerance;
        allSame = allSame && same;
        // Full scale is 1: the largest difference in dBFS, -inf for none.
        const double largestDecibels = 20.0 * std::log10 (largestAbsolute);
        std::printf ("%-22s %s  differing samples %d, largest difference %.3g (%.1f dBFS, relative %.3g)\n",
                     setup.fileName().toRawUTF8(), same ? "same" : "DIFFERENT", differing, largestAbsolute, largestDecibels,
                     largestRelative);
    }

    return allSame ? 0 : 1;
}
