/*
 * Creates the document object for a modulation-source type id in two steps. A switch picks and
 * constructs the class, then UnitFactory::withParameters declares the parameters and hands the
 * object over as a Ptr. An id with no case yields null, and in that case no parameters are
 * declared. The 22 cases are the same 22 ids as the rows in ModSourceTypeRegistry.cpp, each mapped
 * to the document class that row names. A type added to one file therefore needs its entry in the
 * other.
 */
#include "ModSourceFactory.h"

#include "catalogue/sources/DataModelAdsrModSource.h"
#include "catalogue/sources/DataModelArModSource.h"
#include "catalogue/sources/DataModelChangeAnalyzerModSource.h"
#include "catalogue/sources/DataModelCoreMacroModSource.h"
#include "catalogue/sources/DataModelCurveModSource.h"
#include "catalogue/sources/DataModelDelayModSource.h"
#include "catalogue/sources/DataModelEnvelopeFollowerModSource.h"
#include "catalogue/sources/DataModelFilterModSource.h"
#include "catalogue/sources/DataModelIntonationToolModSource.h"
#include "catalogue/sources/DataModelLfoModSource.h"
#include "catalogue/sources/DataModelMacroModSource.h"
#include "catalogue/sources/DataModelMappingModSource.h"
#include "catalogue/sources/DataModelMidiModSources.h"
#include "catalogue/sources/DataModelOSCSenderModSource.h"
#include "catalogue/sources/DataModelPitchTrackerModSource.h"
#include "catalogue/sources/DataModelScriptModSource.h"
#include "catalogue/sources/DataModelSpringModSource.h"
#include "catalogue/sources/DataModelTransientFollowerModSource.h"
#include "UnitFactory.h"

namespace tarvex
{
namespace
{
// The class of each modulation-source type id. A new type includes its header above and adds its
// case, e.g.
//     case 200: return std::make_unique<DataModelLfoModSource> (typeId, source);
std::unique_ptr<DataModelModSourceBase> constructModSource (int typeId, const juce::ValueTree& source)
{
    // Every constructor also receives the id. The object then carries the id it was created for,
    // which would let one class serve more than one id.
    switch (typeId)
    {
        case 100: return std::make_unique<DataModelArModSource> (typeId, source);
        case 101: return std::make_unique<DataModelAdsrModSource> (typeId, source);
        case 150: return std::make_unique<DataModelCurveModSource> (typeId, source);
        case 200: return std::make_unique<DataModelLfoModSource> (typeId, source);
        case 300: return std::make_unique<DataModelEnvelopeFollowerModSource> (typeId, source);
        case 310: return std::make_unique<DataModelTransientFollowerModSource> (typeId, source);
        case 400: return std::make_unique<DataModelChangeAnalyzerModSource> (typeId, source);
        case 410: return std::make_unique<DataModelMappingModSource> (typeId, source);
        case 430: return std::make_unique<DataModelFilterModSource> (typeId, source);
        case 440: return std::make_unique<DataModelSpringModSource> (typeId, source);
        case 500: return std::make_unique<DataModelPitchTrackerModSource> (typeId, source);
        case 600: return std::make_unique<DataModelScriptModSource> (typeId, source);
        // Type 700 ("Delay") names a modulation source that delays another source. It is unrelated
        // to the delay devices in the device table.
        case 700: return std::make_unique<DataModelDelayModSource> (typeId, source);
        case 1000: return std::make_unique<DataModelMacroModSource> (typeId, source);
        case 2000: return std::make_unique<DataModelMidiVelocityModSource> (typeId, source);
        case 2050: return std::make_unique<DataModelMidiKeyModSource> (typeId, source);
        case 2100: return std::make_unique<DataModelMidiPitchBendModSource> (typeId, source);
        case 2200: return std::make_unique<DataModelMidiCCModSource> (typeId, source);
        case 2300: return std::make_unique<DataModelMidiGateModSource> (typeId, source);
        case 10000: return std::make_unique<DataModelIntonationToolModSource> (typeId, source);
        case 11000: return std::make_unique<DataModelOSCSenderModSource> (typeId, source);
        // The largest id, 100000, is the core macro. It sits apart from the user-facing range, and
        // its registry row has no description.
        case 100000: return std::make_unique<DataModelCoreMacroModSource> (typeId, source);
        // An unknown id, including one read from a document written by a build with more types,
        // gives null rather than a placeholder object. Callers must check for it.
        default: return nullptr;
    }
}
} // namespace

// Construction and parameter declaration are kept apart. createParameters then runs only after the
// object is fully built, so the derived class's override is the one called.
DataModelModSourceBase::Ptr createModSource (int typeId, const juce::ValueTree& source)
{
    // A null from the switch passes straight through, because withParameters returns null without
    // calling createParameters.
    return UnitFactory::withParameters (constructModSource (typeId, source));
}
} // namespace tarvex
