#include "datamodel/TarvexDataModel.h"
#include "runtime/TarvexCore.h"
#include "support/GainDocument.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace
{
namespace TC = tarvexlib::TarvexCore;

// The main input through a "Gain Lin" device, whose gain Macro 1 raises, to the main output.
juce::String smallDocument()
{
    return juce::String (R"(<Tarvex VERSION="58"><tarvex type="tarvexpreset" value="1">
  <control type="synthctrl" value="0"><ctrlmidion type="bool" value="1"/><voicingmode type="int" value="0"/></control>)")
         + quorvane::bench::gainDevices + R"(
  <modassignments type="container" value="0" containedtype="modassignment">
    <c4 type="modassignment" value="1"><sourceuuid type="uuid" value="47a9622b5dba4cdb9879c5a1bbbee4cf"/>
      <targetuuid type="uuid" value="8c1b31f6e99c5362b6b9edb6817f5d64"/><amount type="float" value="1"/></c4>
  </modassignments></tarvex></Tarvex>)";
}

// The main thread is the message thread (the benchmarks' main initialises JUCE), which delivers
// the latency before the engine fades in.
void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}

// The engine playing the small document at 48 kHz in real-time mode, as the plug-in drives it
// per block. Arguments: oversampling exponent (1x, 2x, 4x), block size. The "realtime" counter is
// the real-time factor: seconds of audio per second of processing.
void engineBlock (benchmark::State& benchmarkState)
{
    constexpr double sampleRate = 48000.0;
    const auto exponent = (int) benchmarkState.range (0);
    const auto blockSize = (int) benchmarkState.range (1);

    deliverMessages();

    TC::InstanceHolder engine = std::make_unique<TC::TarvexInstance>();
    const auto blob = quorvane::bench::binaryDocument (smallDocument());
    TC::loadDocument (engine, blob.getData(), blob.getSize());
    engine->dataModel->getOversampling().setValue (exponent);
    engine->liveHostValues.macro[0] = 0.5f;
    TC::prepare (engine, sampleRate, blockSize, 2, 0, false);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);

    auto fill = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    };

    const auto& processor = engine->runtime->getProcessor();

    for (int i = 0; i < 10000 && processor.getFader().getState() != tarvex::OutputFader::playing; ++i)
    {
        fill();
        TC::process (engine, buffer, midi);
        deliverMessages();
    }

    if (processor.getFader().getState() != tarvex::OutputFader::playing)
        benchmarkState.SkipWithError ("the engine never played");

    fill();

    for (auto _ : benchmarkState)
    {
        TC::process (engine, buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[blockSize - 1]);
    }

    const auto samples = (double) benchmarkState.iterations() * blockSize;
    benchmarkState.SetItemsProcessed ((int64_t) samples);
    benchmarkState.counters["realtime"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}

BENCHMARK (engineBlock)->ArgsProduct ({ { 0, 1, 2 }, { 64, 512 } });
} // namespace
