/*
 * Holds the taps of a multitap delay and makes a tap for every element. Restoring rebuilds the
 * list from a stored container, capped at eight children, and then reapplies the stored selection.
 */
#include "DataModelMultitapDelayTapContainer.h"

#include "datamodel/DataModelIds.h"
#include "datamodel/NumberText.h"

namespace tarvex
{
DataModelMultitapDelayTapContainer::DataModelMultitapDelayTapContainer()
    : DataModelContainer<DataModelMultitapDelayTap> ("delaytaps", DataModelMultitapDelayTap::nodeType)
{
}

DataModelContainableBase::Ptr DataModelMultitapDelayTapContainer::createElement (const juce::ValueTree& source)
{
    return new DataModelMultitapDelayTap (source);
}

void DataModelMultitapDelayTapContainer::restoreFromTree (const juce::ValueTree& source)
{
    // Both the type and the contained type have to match before anything is touched.
    if (source[DataModelIds::type].toString() != getType()
        || source[DataModelIds::containedtype].toString() != getContainedType())
        return;

    // Existing taps are cleared first, with no undo manager, so the result holds only restored
    // taps.
    getTree().removeAllChildren (nullptr);

    // The cap counts children, not taps. Given ten stored children where child 2 is foreign,
    // children 0 to 7 are walked and seven taps result.
    const int walked = juce::jmin (source.getNumChildren(), maxTaps);

    for (int i = 0; i < walked; ++i)
    {
        const auto stored = source.getChild (i);

        if (stored[DataModelIds::type].toString() != DataModelMultitapDelayTap::nodeType)
            continue;

        // A fresh tap is built from the empty tree and then filled from the stored element, which
        // gives it a new tag.
        const DataModelContainableBase::Ptr tap (new DataModelMultitapDelayTap (emptyTree()));
        tap->restoreFromTree (stored);
        addElement (tap.get());
    }

    // The selection is set only after the taps exist.
    setSelectedIndex (integerOf (source[DataModelIds::value]));
}
} // namespace tarvex
