#include "SettingsLatency.h"

#include "SplitDevice.h"

#include "datamodel/EngineDocumentFormat.h"
#include "datamodel/TarvexDataModel.h"
#include "runtime/DocumentLatency.h"
#include "runtime/RuntimeBuilder.h"

namespace quorvane
{
SettingsLatency::SettingsLatency() : document (std::make_unique<tarvex::TarvexDataModel>())
{
}

// The document goes before its tree.
SettingsLatency::~SettingsLatency() = default;

std::optional<int> SettingsLatency::measure (const LatencySettings& settings, double sampleRate)
{
    if (! (sampleRate >= tarvex::RuntimeBuilder::minimumSampleRate))
        return std::nullopt;

    const std::lock_guard<std::mutex> guard (lock);
    if (last.has_value() && last->settings == settings && last->sampleRate == sampleRate)
        return last->latency;

    const auto& stored = modeDocument (settings.mode);
    if (! tarvex::loadDocumentTree (tree, stored.data, (size_t) stored.size))
        return std::nullopt;
    document->attachToTree (tree, -1);

    const auto split = SplitDevice::find (*document).deviceIndex();
    if (auto* linearPhase = SplitDevice::linearPhaseSwitch (*document, split, SplitDevice::findLinearPhaseIndex (*document, split)))
        linearPhase->setValue (settings.linearPhase);
    document->getOversampling().setValue (settings.oversampling);

    last = Measured { settings, sampleRate, tarvex::measureDocumentLatency (*document, sampleRate) };
    return last->latency;
}
} // namespace quorvane
