// quorvane_editor_picture: draws the plug-in's editor, headless, into a PNG for the README:
//   build/tools/quorvane_editor_picture [docs/images/editor.png]
// The editor shows "3-Band Push" with its bands pushed, as a user would first try it; no window
// and no display are needed.
#include "editor/QuorvaneAudioProcessorEditor.h"
#include "processor/ParameterIds.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <iostream>
#include <memory>

namespace
{
using namespace quorvane;

void setRaw (juce::AudioProcessorValueTreeState& parameters, const char* id, float raw)
{
    if (auto* parameter = parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}

// Delivers what the settings posted, and what that posts in turn (the editor's layout follows the
// mode through the message loop): every message posted before this one has been handled once it
// arrives. False if one never does.
bool deliverPostedMessages()
{
    constexpr double hangGuardMs = 120000.0;
    for (int step = 0; step < 3; ++step)
    {
        const auto arrived = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([arrived] { *arrived = true; });
        const auto end = juce::Time::getMillisecondCounterHiRes() + hangGuardMs;
        while (! *arrived && juce::Time::getMillisecondCounterHiRes() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        if (! *arrived)
            return false;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File target (juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "editor.png"));

    QuorvaneAudioProcessor processor;
    namespace ids = ParameterIds;
    setRaw (processor.getInternalParameters(), ids::mode, 5.0f); // "3-Band Push"
    for (const auto* band : { ids::band1Push, ids::band2Push, ids::band3Push })
        setRaw (processor.getHostParameters(), band, 0.5f);
    const auto editor = std::make_unique<QuorvaneAudioProcessorEditor> (processor, processor.getSharedState());
    if (! deliverPostedMessages())
    {
        std::cerr << "quorvane_editor_picture: the editor's messages were never delivered\n";
        return 1;
    }

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    target.deleteFile();
    juce::FileOutputStream stream (target);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "quorvane_editor_picture: cannot write " << target.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "written: " << target.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
