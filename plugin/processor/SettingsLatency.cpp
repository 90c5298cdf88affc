/*
 * Gives the latency of settings at a rate, either from a cache shared by every instance in the
 * process (keyed by mode index, linear phase, oversampling exponent and rate) or by loading the
 * mode's document into this object's own data model, setting it up and asking the engine to
 * measure it. The cache has its own mutex and the document has the instance's lock, so different
 * instances can measure at the same time. Only latencies that were measured are cached, so a
 * failed measurement is tried again on the next call.
 */
#include "SettingsLatency.h"

#include "SplitDevice.h"

#include "datamodel/EngineDocumentFormat.h"
#include "datamodel/TarvexDataModel.h"
#include "runtime/DocumentLatency.h"
#include "runtime/RuntimeBuilder.h"

#include <map>
#include <tuple>

namespace quorvane
{
namespace
{
    // What every instance has measured so far in this process, by settings and rate.
    class MeasuredLatencies
    {
    public:
        using Key = std::tuple<int, bool, int, double>;

        static Key keyOf (const LatencySettings& settings, double sampleRate)
        {
            return { modeIndexOf (settings.mode), settings.linearPhase, settings.oversampling, sampleRate };
        }

        // An empty outer optional means the key is unknown; a found entry is returned even when
        // its inner value is empty.
        std::optional<std::optional<int>> find (const Key& key)
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (const auto found = latencies.find (key); found != latencies.end())
                return found->second;
            return std::nullopt;
        }

        void add (const Key& key, std::optional<int> latency)
        {
            const std::lock_guard<std::mutex> guard (lock);
            // If two instances measure the same key, emplace keeps the first value and drops the
            // second.
            latencies.emplace (key, latency);
        }

    private:
        std::mutex lock;
        std::map<Key, std::optional<int>> latencies;
    };

    MeasuredLatencies& measuredLatencies()
    {
        // A function-local static is built once, thread-safely, on first use and is shared by
        // every instance.
        static MeasuredLatencies measured;
        return measured;
    }
} // namespace

SettingsLatency::SettingsLatency() = default;

// The document goes before its tree.
SettingsLatency::~SettingsLatency() = default;

std::optional<int> SettingsLatency::measure (const LatencySettings& settings, double sampleRate)
{
    const auto latency = measureOrFind (settings, sampleRate);
    if (measuredForTests)
        measuredForTests();
    return latency;
}

std::optional<int> SettingsLatency::measureOrFind (const LatencySettings& settings, double sampleRate)
{
    // The test is negated so that a NaN rate, which fails every comparison, is rejected too.
    if (! (sampleRate >= tarvex::RuntimeBuilder::minimumSampleRate))
        return std::nullopt;

    auto& measured = measuredLatencies();
    const auto key = MeasuredLatencies::keyOf (settings, sampleRate);
    // The lookup runs before the instance lock is taken, so a known result never waits for another
    // measurement.
    if (const auto known = measured.find (key))
        return *known;

    const std::lock_guard<std::mutex> guard (lock);
    const auto latency = measureOnDocument (settings, sampleRate);
    if (latency.has_value())
        measured.add (key, latency);
    return latency;
}

std::optional<int> SettingsLatency::measureOnDocument (const LatencySettings& settings, double sampleRate)
{
    if (document == nullptr)
        document = std::make_unique<tarvex::TarvexDataModel>();

    // Nothing reads this document but the measurement: what earlier loads let go of goes here,
    // so that the commits find room to let go of more.
    document->getRetireList().releaseAll();

    if (loadedMode != settings.mode)
    {
        // Cleared before loading, so a failed load leaves no mode recorded and the next call loads
        // again.
        loadedMode.reset();
        const auto& stored = modeDocument (settings.mode);
        if (! tarvex::loadDocumentTree (tree, stored.data, (size_t) stored.size))
            return std::nullopt;
        document->attachToTree (tree, -1);
        loadedMode = settings.mode;
    }

    const auto split = SplitDevice::find (*document).deviceIndex();
    // With no split device or no "lphase" switch the pointer is null, and only the oversampling is
    // set.
    if (auto* linearPhase = SplitDevice::linearPhaseSwitch (*document, split, SplitDevice::findLinearPhaseIndex (*document, split)))
        linearPhase->setValue (settings.linearPhase);
    document->getOversampling().setValue (settings.oversampling);

    return tarvex::measureDocumentLatency (*document, sampleRate);
}
} // namespace quorvane
