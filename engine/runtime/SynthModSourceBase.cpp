/*
 * Copies modulation output 1 into the document's value through the stored function.
 */
#include "SynthModSourceBase.h"

namespace tarvex
{
void SynthModSourceBase::publish()
{
    storeOutput (publishedOutput, modulationOutputs[0]);
}
} // namespace tarvex
