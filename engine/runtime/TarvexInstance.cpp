/*
 * Builds the document first, because the runtime is constructed on it, then registers the instance
 * for the runtime's latency and build reports. The destructor unregisters and frees the runtime
 * before the document it refers to.
 */
#include "TarvexInstance.h"

#include "datamodel/TarvexDataModel.h"

namespace tarvexlib::TarvexCore
{
TarvexInstance::TarvexInstance()
    : dataModel (std::make_unique<tarvex::TarvexDataModel>()),
      runtime (std::make_unique<tarvex::Runtime> (*dataModel, tarvex::TarvexDataModel::maxVoices))
{
    runtime->addUpdateListener (this);
}

TarvexInstance::~TarvexInstance()
{
    runtime->removeUpdateListener (this);
    runtime.reset();

    // The published sources belong to the document: they go before it.
    macroControls.clear();
    modTargets.clear();
    dataModel.reset();
}

void TarvexInstance::latencyChanged (int latencySamples)
{
    // Both callbacks are optional; an unset one drops the report.
    if (latencyCallback)
        latencyCallback (latencySamples);
}

void TarvexInstance::buildsReported (const tarvex::BuildReport& report)
{
    if (buildCallback)
        buildCallback (report);
}
} // namespace tarvexlib::TarvexCore
