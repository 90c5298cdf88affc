#include "UnitBenchRig.h"

#include "catalogue/generators/DataModelDebugSampleDevice.h"
#include "catalogue/reverb/DataModelConvolutionDevice.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <random>
#include <time.h>

namespace
{
using namespace tarvex;
using namespace tarvex::bench;

constexpr double rate = 48000.0;

// A decaying noise response of the given length at 48 kHz, as a float WAV file.
juce::File writeResponse (double seconds)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tarvex-bench-ir-" + juce::String (seconds) + ".wav");
    if (file.existsAsFile())
        return file;

    const int frames = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (2, frames);
    std::mt19937 generator (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, noise (generator) * std::exp (-3.0f * (float) i / (float) frames));

    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        new juce::FileOutputStream (file), rate, 2, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
    return file;
}

// The calling thread's processor time, so that a block the system took the processor from does not
// pass for a slow one; wall time where the system has no such clock.
double threadCpuNs()
{
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1.0e9 + (double) now.tv_nsec;
#else
    return std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now().time_since_epoch()).count();
#endif
}

// How a device is played: samples played untimed first (a long response reaches its steady state
// only once its whole length has passed since the voice started), and a voice-start reset every so
// many blocks (0: none after the first).
struct Playing
{
    long warmUpSamples = 0;
    long resetEveryBlocks = 100;
};

// One device on the unit rig, its file loaded first as an offline render loads it, then played in
// 64-sample blocks; reports the average and the worst block in ns per sample, and both as a share
// of the time the samples last at 48 kHz; the worst block also in the thread's processor time.
void playBlocks (benchmark::State& state, int typeId, const UnitRig::Configure& configure,
                 const Playing& playing = {})
{
    const juce::ScopedNoDenormals noDenormals;
    UnitRig rig (typeId, rate, Mode::steady, configure);

    // An offline update waits for the file (and, for IR Verb, for the prepared response).
    rig.context.nonRealtime = true;
    runCommand (*rig.unit, CommandIndex::update);
    rig.context.nonRealtime = false;

    runCommand (*rig.unit, CommandIndex::resetState);
    for (long played = 0; played < playing.warmUpSamples; played += blockSize)
        rig.block();

    double worst = 0.0, worstCpu = 0.0, total = 0.0;
    long blocks = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = threadCpuNs();
        if (playing.resetEveryBlocks > 0 && blocks % playing.resetEveryBlocks == 0)
            runCommand (*rig.unit, CommandIndex::resetState);
        rig.block();
        benchmark::DoNotOptimize (rig.unit->outputLeft.data());
        worstCpu = std::max (worstCpu, threadCpuNs() - startCpu);
        const double ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        worst = std::max (worst, ns);
        total += ns;
        ++blocks;
    }

    const double samplePeriodNs = 1.0e9 / rate;
    state.counters["ns_per_sample"] = total / (double) (blocks * blockSize);
    state.counters["worst_block_ns_per_sample"] = worst / blockSize;
    state.counters["core_share"] = total / (double) (blocks * blockSize) / samplePeriodNs;
    state.counters["worst_block_share"] = worst / blockSize / samplePeriodNs;
    state.counters["worst_block_cpu_share"] = worstCpu / blockSize / samplePeriodNs;
}

UnitRig::Configure useResponse (const juce::File& file)
{
    return committed<DataModelConvolutionDevice> ([file] (auto& verb) { verb.getSampleFile().setValue (file.getFullPathName()); });
}

// Voice starts every 100 blocks: the resets and the first blocks of a voice.
void BM_IrVerb (benchmark::State& state)
{
    const auto file = writeResponse ((double) state.range (0));
    playBlocks (state, 8000, useResponse (file));
}
BENCHMARK (BM_IrVerb)->Arg (2)->Arg (10)->Arg (60)->Unit (benchmark::kMillisecond);

// One voice long after its start, the whole response in play: the steady cost, and the worst
// block over 20 s (every partition size's period many times over). Run once, as the warm-up
// plays the response's whole length.
void BM_IrVerbSteady (benchmark::State& state)
{
    const double seconds = (double) state.range (0);
    const auto file = writeResponse (seconds);
    playBlocks (state, 8000, useResponse (file), { (long) ((seconds + 1.0) * rate), 0 });
}
BENCHMARK (BM_IrVerbSteady)->Arg (2)->Arg (10)->Arg (60)->Iterations (15000)->Unit (benchmark::kMillisecond);

void BM_Sample (benchmark::State& state)
{
    const auto file = writeResponse (2.0);
    playBlocks (state, 10010, committed<DataModelDebugSampleDevice> ([&] (auto& player) { player.getPath().setValue (file.getFullPathName()); }));
}
BENCHMARK (BM_Sample);
} // namespace
