// Any bytes as an engine document file, loaded as tarvex_render loads one: the binary "VC2!" form as
// it stands, anything else read as the readable XML form, then the engine's version check, upgrades
// and take-over of the document by the running engine. Nothing may crash, hang or read outside a
// buffer, and a refused document leaves the running one as it was. (Playing documents is left to
// the other tests: building a graph per input would make this target too slow to fuzz.)

#include "EngineDocumentFile.h"

#include <cstdlib>

namespace
{
namespace core = tarvexlib::TarvexCore;

struct Harness
{
    juce::ScopedJuceInitialiser_GUI juce;
    core::InstanceHolder engine = std::make_unique<core::TarvexInstance>();
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Harness harness;
    auto& instance = *harness.engine;

    // The render tool's message loop runs between documents and releases what a take-over retired;
    // without it the retired documents pile up (and every input looks like a leak to the fuzzer).
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    juce::String error;
    const auto document = quorvane::enginerender::documentFromFileBytes (juce::MemoryBlock (data, size), "input", error);
    if (! document)
        return 0;

    const auto running = instance.documentTree;
    if (! quorvane::enginerender::loadDocument (harness.engine, *document, error)
        && (error.isEmpty() || instance.documentTree != running))
        std::abort();
    return 0;
}
