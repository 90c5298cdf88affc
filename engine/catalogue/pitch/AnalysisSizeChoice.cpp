#include "AnalysisSizeChoice.h"

#include "datamodel/DataModelTypes.h"

namespace tarvex
{
std::unique_ptr<DataModelInt> AnalysisSizeChoice::create()
{
    auto value = std::make_unique<DataModelInt> ("ffts", 1, 0, 1, 1, toText);
    value->addCommitGate (CommitGate::silenced);
    value->addInvalidationChannel (InvalidationChannel::latency);
    return value;
}
} // namespace tarvex
