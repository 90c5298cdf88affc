#pragma once

#include "datamodel/TarvexDataModel.h"
#include "runtime/TarvexCore.h"
#include "support/MessagePump.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace tarvex::test
{
// A stored document in the framework's binary XML form: "VC2!", the text length, the text.
inline juce::MemoryBlock binaryDocument (const juce::String& xml)
{
    const auto text = xml.toUTF8();
    const auto length = (int) text.sizeInBytes() - 1;

    juce::MemoryOutputStream stream;
    stream.writeInt (0x21324356);
    stream.writeInt (length);
    stream.write (text.getAddress(), (size_t) length + 1);
    return stream.getMemoryBlock();
}

// One document node as stored: its children given as text.
inline juce::String node (const juce::String& tag, const juce::String& type, const juce::String& value, const juce::String& children = {})
{
    const auto head = "<" + tag + " type=\"" + type + "\" value=\"" + value + "\"";
    return children.isEmpty() ? head + "/>" : head + ">" + children + "</" + tag + ">";
}

// A container of the document with its elements.
inline juce::String container (const juce::String& tag, const juce::String& containedType, const juce::String& elements)
{
    return "<" + tag + " type=\"container\" value=\"0\" containedtype=\"" + containedType + "\">" + elements + "</" + tag + ">";
}

// A container element's tag as the engine makes them.
inline juce::String elementTag() { return "c" + juce::Uuid().toDashedString(); }

// The small engine document: the main input through a "Gain Lin" device named "Gain" (its gain
// plus Macro 1 with amount 1) to the main output, with settings and control values to vary.
struct SmallDocument
{
    static constexpr const char* gainTargetUuid = "8c1b31f6e99c5362b6b9edb6817f5d64";
    static constexpr const char* macro1Uuid = "47a9622b5dba4cdb9879c5a1bbbee4cf";

    int version = 58;
    int oversampling = 0;
    int latencyCompensation = 2;
    bool enable = true;
    int voicingMode = 0;
    int polyphony = 1;
    float gain = 0.0f;
    int coreMacroSources = 0; // the document's own general sources
    juce::String params;      // "PARAM" elements, as text

    static juce::String device (int typeId, const juce::String& name, const juce::String& uuid, int row, const juce::String& extra = {})
    {
        return node (elementTag(), "device", juce::String (typeId),
                     node ("name", "string", name) + node ("uuid", "uuid", uuid) + node ("row", "int", juce::String (row))
                         + node ("col", "int", "0") + node ("width", "int", "1") + node ("height", "int", "1")
                         + node ("on", "bool", "1") + extra);
    }

    juce::String toXml() const
    {
        const auto gainTarget = node ("gain", "modtarget", "100",
                                      node ("name", "string", "Gain") + node ("uuid", "uuid", gainTargetUuid)
                                          + node ("gain", "float", juce::String (gain)));

        const auto control = node ("control", "synthctrl", "0",
                                   node ("ctrlmidion", "bool", "1") + node ("voicingmode", "int", juce::String (voicingMode))
                                       + node ("polyphony", "int", juce::String (polyphony)));

        const auto devices = container ("devices", "device",
                                   device (1000, "Stereo In", "eda28bec7af15c53963c17091eca1427", 0)
                                       + device (1500, "Gain", "0b4acaf905095d2b9a1759247aad43f4", 1, gainTarget)
                                       + device (1100, "Stereo Out", "902deaa3c3c456e3b2ca888bf39856cb", 2));

        const auto assignments = container ("modassignments", "modassignment",
                                       node (elementTag(), "modassignment", "1",
                                             node ("sourceuuid", "uuid", macro1Uuid) + node ("targetuuid", "uuid", gainTargetUuid)
                                                 + node ("amount", "float", "1.0")));

        juce::String sources;

        for (int i = 0; i < coreMacroSources; ++i)
            sources += node (elementTag(), "modsource", "100000",
                             node ("name", "string", "Own " + juce::String (i)) + node ("uuid", "uuid", juce::Uuid().toString()));

        const auto document = node ("tarvex", "tarvexpreset", "1",
                                    node ("enable", "bool", enable ? "1" : "0") + node ("oversampling", "int", juce::String (oversampling))
                                        + node ("latcomp", "int", juce::String (latencyCompensation)) + node ("limiter", "int", "0")
                                        + control + container ("modsources", "modsource", sources) + devices + assignments);

        return "<Tarvex VERSION=\"" + juce::String (version) + "\">" + document + params + "</Tarvex>";
    }

    juce::MemoryBlock toBinary() const { return binaryDocument (toXml()); }
};

// "PARAM" elements as a stored document ends with them.
inline juce::String param (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

// Holds a lock on a thread of its own while alive, as another thread of the engine may; it lets go
// after a long time at the latest, so that a thread that wrongly waits for it shows as a failure
// rather than a hang.
struct ForeignLock
{
    static constexpr int longestHoldMs = 30000;

    ForeignLock (std::function<void()> enter, std::function<void()> exit)
        : thread ([this, enter, exit]
                  {
                      enter();
                      holding.signal();
                      done.wait (longestHoldMs);
                      letGo = true;
                      exit();
                  })
    {
        holding.wait();
    }

    // The write side of a document's lock.
    explicit ForeignLock (juce::ReadWriteLock& lock) : ForeignLock ([&lock] { lock.enterWrite(); }, [&lock] { lock.exitWrite(); }) {}
    explicit ForeignLock (juce::CriticalSection& lock) : ForeignLock ([&lock] { lock.enter(); }, [&lock] { lock.exit(); }) {}

    ~ForeignLock()
    {
        done.signal();
        thread.join();
    }

    // Whether it let go before it was destroyed.
    bool hasLetGo() const { return letGo; }

    juce::WaitableEvent holding, done;
    std::atomic<bool> letGo { false };
    std::thread thread;
};

//==============================================================================
// An engine as the plug-in hosts it, on the test's main thread (the message thread), which also
// plays the audio thread unless a test starts one of its own.
struct Engine
{
    Engine()
    {
        holder->latencyCallback = [this] (int latency)
        {
            latencies.push_back (latency);
            latencyOnMessageThread = latencyOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        };
    }

    bool load (const juce::MemoryBlock& blob) { return tarvexlib::TarvexCore::loadDocument (holder, blob.getData(), blob.getSize()); }
    bool load (const SmallDocument& document) { return load (document.toBinary()); }

    void prepare (double sampleRate = 48000.0, int blockSize = 512, int mainChannels = 2, bool offline = false)
    {
        tarvexlib::TarvexCore::prepare (holder, sampleRate, blockSize, mainChannels, 0, offline);
    }

    // One block of a constant input on every channel; returns the output.
    juce::AudioBuffer<float> block (int numSamples = 512, float input = 1.0f, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), input, numSamples);

        process (buffer);
        return buffer;
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        tarvexlib::TarvexCore::process (holder, buffer, midi);
    }

    bool isSilenced() const { return holder->dataModel->engineSilenced; }
    RuntimeBuilder& builder() { return holder->runtime->getBuilder(); }

    // Renders blocks, delivering messages in between, until the condition holds after a block;
    // false when it never did within the time.
    bool renderUntil (const std::function<bool (const juce::AudioBuffer<float>&)>& condition, int blockSize = 512,
                      int timeoutMs = quorvane::test::hangGuardMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (juce::Time::getMillisecondCounter() < end)
        {
            if (condition (block (blockSize)))
                return true;

            quorvane::test::pumpMessages (2);
        }

        return false;
    }

    // Until the engine's fades have ended on a taken-over graph.
    bool renderUntilFadedIn (int blockSize = 512)
    {
        return renderUntil ([this] (const auto&)
                            { return holder->runtime->getProcessor().getFader().getState() == OutputFader::playing && ! isSilenced(); },
                            blockSize);
    }

    // Until the engine plays a new graph at full level: a block whose samples all equal the one
    // before the fade-in ended.
    bool renderUntilPlaying (int blockSize = 512)
    {
        return renderUntil ([] (const juce::AudioBuffer<float>& out)
                            { return out.getMagnitude (0, out.getNumSamples()) > 0.0f
                                  && out.getSample (0, 0) == out.getSample (0, out.getNumSamples() - 1); },
                            blockSize);
    }

    tarvexlib::TarvexCore::InstanceHolder holder = std::make_unique<tarvexlib::TarvexCore::TarvexInstance>();
    std::vector<int> latencies;
    bool latencyOnMessageThread = true;
};
} // namespace tarvex::test
