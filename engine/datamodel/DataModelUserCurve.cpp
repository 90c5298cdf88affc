/*
 * Keeps a drawn curve as a serialised blob in the element's curvedata attribute, beside two silent
 * grid children. Changes to that attribute, or a replaced element, reparse the blob on the
 * changing thread into pendingPoints and raise a flag. update swaps the pending and committed
 * lists only when the flag is set, so the committed list changes only there. setPoints and
 * restoreFromTree only write the attribute; the change callback does the parse.
 */
#include "DataModelUserCurve.h"

#include "DataModelIds.h"

namespace tarvex
{
namespace
{
std::unique_ptr<DataModelFloat> makeGrid (const juce::Identifier& key, int gridMin, int gridStep, int gridMax,
                                          float fallbackDefault, float fallbackMin, float fallbackMax)
{
    // Any -1 picks the fallback range with step 1; otherwise (1, 1, 16) gives default 1 in 1..16
    // by step 1.
    const bool fallback = gridMin == -1 || gridStep == -1 || gridMax == -1;
    auto grid = fallback ? std::make_unique<DataModelFloat> (key, fallbackDefault, fallbackMin, fallbackMax, 1.0f)
                         : std::make_unique<DataModelFloat> (key, (float) gridMin, (float) gridMin, (float) gridMax, (float) gridStep);
    grid->setNodeRole (NodeRole::silent); // editor settings: report nothing, never committed
    return grid;
}
} // namespace

DataModelUserCurve::DataModelUserCurve (const juce::Identifier& tag, int gridMin, int gridStep, int gridMax)
    : DataModelValueBase (tag, "usercurve", 0),
      gridResX (makeGrid (DataModelIds::gridresx, gridMin, gridStep, gridMax, 4.0f, 2.0f, 64.0f)),
      gridResY (makeGrid (DataModelIds::gridresy, gridMin, gridStep, gridMax, 12.0f, 2.0f, 24.0f)),
      curveDataBlob (UserCurveData().serialise())
{
    addChild (gridResX.get());
    addChild (gridResY.get());
    // initialiseElement calls createValueTree before it adds the listener, so curvedata is present
    // before changes are heard.
    initialiseElement();
}

DataModelUserCurve::~DataModelUserCurve() = default;

void DataModelUserCurve::createValueTree()
{
    DataModelBase::createValueTree();
    setPropertyVar (DataModelIds::curvedata, curveDataBlob);
}

const juce::MemoryBlock* DataModelUserCurve::getCurrentBlob() const
{
    // A "curvedata" that is not binary holds no curve: the parser makes it the default one.
    if (const auto* stored = getTree().getPropertyPointer (DataModelIds::curvedata))
        return stored->getBinaryData();

    // Without a curvedata attribute the local blob is read instead.
    return curveDataBlob.getBinaryData();
}

UserCurveData DataModelUserCurve::getCurrentCurve() const
{
    UserCurveData curve;
    curve.parse (getCurrentBlob());
    return curve;
}

void DataModelUserCurve::parsePending()
{
    // Runs on the writing thread under the document's write lock, so never during a value pass.
    pendingPoints.parse (getCurrentBlob());
    // The flag is raised only after the parse ends, so update never swaps in a half-built list.
    pendingIsNew = true;
}

void DataModelUserCurve::update()
{
    // The exchange clears the flag in the same step, so each parse is swapped in once; the old
    // committed list moves to pending, where the next parse overwrites it.
    if (pendingIsNew.exchange (false))
        committedPoints.swapWith (pendingPoints);
}

void DataModelUserCurve::setPoints (const UserCurveData& curve)
{
    // The local copy stays in step with the attribute, since getCurrentBlob falls back to it.
    curveDataBlob = curve.serialise();
    setPropertyVar (DataModelIds::curvedata, curveDataBlob);
}

void DataModelUserCurve::restoreFromTree (const juce::ValueTree& source)
{
    // A source of another kind is ignored entirely, grids included.
    if (! hasMatchingType (source))
        return;

    gridResX->restoreFromTree (source.getChildWithName (DataModelIds::gridresx));
    gridResY->restoreFromTree (source.getChildWithName (DataModelIds::gridresy));

    // Without a stored curvedata the current curve stays as it is.
    if (const auto* stored = source.getPropertyPointer (DataModelIds::curvedata))
    {
        // Stored again as the parser read it, so a restored blob is always well formed.
        UserCurveData restored;
        restored.parse (stored->getBinaryData());
        setPropertyVar (DataModelIds::curvedata, restored.serialise());
    }
}

void DataModelUserCurve::valueTreePropertyChanged (juce::ValueTree& element, const juce::Identifier& attribute)
{
    // Filters out the value attribute and property changes of the grid children.
    if (element == getTree() && attribute == DataModelIds::curvedata)
    {
        parsePending();
        sendChangeMessage();
    }
}

void DataModelUserCurve::valueTreeRedirected (juce::ValueTree&)
{
    // A replaced element may hold another curve, so it is always reparsed.
    parsePending();
    sendChangeMessage();
}
} // namespace tarvex
