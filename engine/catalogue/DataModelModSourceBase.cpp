/*
 * Fills a modulation source's type record and restores the source from stored elements.
 */
#include "DataModelModSourceBase.h"

namespace tarvex
{
DataModelModSourceBase::DataModelModSourceBase (int typeId, const juce::ValueTree& source)
    : DataModelUnitBase (nodeType, typeId, source),
      typeInfo (getModSourceTypeInfo (typeId))
{
}

DataModelModSourceBase::~DataModelModSourceBase() = default;

void DataModelModSourceBase::restoreFromTree (const juce::ValueTree& source)
{
    // Nothing is skipped here, because sources have no layout values to keep.
    restoreChildrenFrom (source, {});
}
} // namespace tarvex
