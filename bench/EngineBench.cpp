#include "datamodel/TarvexDataModel.h"
#include "runtime/TarvexCore.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace
{
namespace TC = tarvexlib::TarvexCore;

// The main input through a "Gain Lin" device, whose gain Macro 1 raises, to the main output.
constexpr const char* smallDocument = R"(<Tarvex VERSION="58"><tarvex type="tarvexpreset" value="1">
  <control type="synthctrl" value="0"><ctrlmidion type="bool" value="1"/><voicingmode type="int" value="0"/></control>
  <devices type="container" value="0" containedtype="device">
    <c1 type="device" value="1000"><name type="string" value="Stereo In"/><uuid type="uuid" value="eda28bec7af15c53963c17091eca1427"/>
      <row type="int" value="0"/><col type="int" value="0"/><width type="int" value="1"/><height type="int" value="1"/></c1>
    <c2 type="device" value="1500"><name type="string" value="Gain"/><uuid type="uuid" value="0b4acaf905095d2b9a1759247aad43f4"/>
      <row type="int" value="1"/><col type="int" value="0"/><width type="int" value="1"/><height type="int" value="1"/>
      <gain type="modtarget" value="100"><uuid type="uuid" value="8c1b31f6e99c5362b6b9edb6817f5d64"/><gain type="float" value="0"/></gain></c2>
    <c3 type="device" value="1100"><name type="string" value="Stereo Out"/><uuid type="uuid" value="902deaa3c3c456e3b2ca888bf39856cb"/>
      <row type="int" value="2"/><col type="int" value="0"/><width type="int" value="1"/><height type="int" value="1"/></c3>
  </devices>
  <modassignments type="container" value="0" containedtype="modassignment">
    <c4 type="modassignment" value="1"><sourceuuid type="uuid" value="47a9622b5dba4cdb9879c5a1bbbee4cf"/>
      <targetuuid type="uuid" value="8c1b31f6e99c5362b6b9edb6817f5d64"/><amount type="float" value="1"/></c4>
  </modassignments></tarvex></Tarvex>)";

juce::MemoryBlock binaryDocument (const char* xml)
{
    juce::MemoryOutputStream stream;
    const auto length = (int) std::strlen (xml);
    stream.writeInt (0x21324356); // "VC2!"
    stream.writeInt (length);
    stream.write (xml, (size_t) length + 1);
    return stream.getMemoryBlock();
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
    const auto blob = binaryDocument (smallDocument);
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
