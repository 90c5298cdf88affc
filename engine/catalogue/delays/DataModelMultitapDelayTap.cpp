/*
 * Creates the four values of one tap as children of a containable node and restores them from a
 * stored tap element by tag. The constructor and restoreFromTree visit the children in the same
 * order: time, gain, feedback, pan.
 */
#include "DataModelMultitapDelayTap.h"

#include "datamodel/DataModelIds.h"

namespace tarvex
{
DataModelMultitapDelayTap::DataModelMultitapDelayTap (const juce::ValueTree& source)
    : DataModelContainableBase (nodeType, 1, source)
{
    // A duration-mode time: default 0.25 s, range 0.001 to 5 s, in 0.0001 s steps.
    time = std::make_unique<DataModelTimeSource> ("taptime", DataModelTimeSource::durationMode, 0.25f, 0.001f, 5.0f, 0.0001f);
    gain = std::make_unique<DataModelFloat> ("tapgain", 0.5f, 0.0f, 1.0f, 0.01f);
    // Feedback stops at 0.9 rather than 1.
    feedback = std::make_unique<DataModelFloat> ("tapfb", 0.0f, 0.0f, 0.9f, 0.01f);
    pan = std::make_unique<DataModelFloat> ("tappan", 0.0f, -1.0f, 1.0f, 0.01f);

    // The children are registered by raw pointer while the unique_ptr members hold them.
    for (DataModelBase* child : { static_cast<DataModelBase*> (time.get()), static_cast<DataModelBase*> (gain.get()),
                                  static_cast<DataModelBase*> (feedback.get()), static_cast<DataModelBase*> (pan.get()) })
        addChild (child);
}

DataModelMultitapDelayTap::~DataModelMultitapDelayTap() = default;

void DataModelMultitapDelayTap::restoreFromTree (const juce::ValueTree& source)
{
    // A tree of any other type leaves all four values as they are.
    if (source[DataModelIds::type].toString() != nodeType)
        return;

    // Each child looks for its own tag. If its element is missing, that value is kept, so a stored
    // tap without "tappan" keeps its current pan.
    for (DataModelBase* child : { static_cast<DataModelBase*> (time.get()), static_cast<DataModelBase*> (gain.get()),
                                  static_cast<DataModelBase*> (feedback.get()), static_cast<DataModelBase*> (pan.get()) })
        if (const auto element = source.getChildWithName (child->getTag()); element.isValid())
            child->restoreFromTree (element);
}
} // namespace tarvex
