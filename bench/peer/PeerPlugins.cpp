#include "PeerPlugins.h"

#include "RenderHost.h"

namespace quorvane::peerbench
{
const std::vector<PeerPlugin>& knownPeers()
{
    static const std::vector<PeerPlugin> peers {
        // Classic (IIR crossover) mode; of the split points only 2 and 4 on: three bands.
        { "LSP Multiband Compressor Stereo", "http://lsp-plug.in/plugins/lv2/mb_compressor_stereo", "lsp-plugins-lv2",
          { { "Compressor mode", "Classic" },
            { "Compression band enable 2", "On" },
            { "Compression band enable 4", "On" },
            { "Compression band enable 6", "Off" } } },
        // Three bands; its compressors start switched off.
        { "ZaMultiCompX2", "urn:zamaudio:ZaMultiCompX2", "zam-plugins",
          { { "ZamComp 1 ON", "On" }, { "ZamComp 2 ON", "On" }, { "ZamComp 3 ON", "On" } } },
    };
    return peers;
}

namespace
{
    float valueShowing (const juce::AudioProcessorParameter& parameter, const juce::String& text)
    {
        if (const auto steps = parameter.getNumSteps(); steps > 1 && steps <= 1024)
            for (int step = 0; step < steps; ++step)
                if (const auto value = (float) step / (float) (steps - 1); parameter.getText (value, 256) == text)
                    return value;
        return parameter.getValueForText (text);
    }
} // namespace

juce::String applyPeerSettings (juce::AudioPluginInstance& plugin, const PeerPlugin& peer)
{
    for (const auto& [name, text] : peer.settings)
    {
        auto* parameter = render::findParameter (plugin, name);
        if (parameter == nullptr)
            return "has no parameter called " + name;
        parameter->setValueNotifyingHost (valueShowing (*parameter, text));
        if (parameter->getCurrentValueAsText() != text)
            return "shows " + name + " = " + parameter->getCurrentValueAsText() + " when set to " + text;
    }
    return {};
}

LoadedPeer loadPeer (juce::LV2PluginFormat& format, const PeerPlugin& peer, double sampleRate, int blockSize)
{
    LoadedPeer loaded;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, peer.uri);
    if (types.isEmpty())
    {
        loaded.error = "not installed";
        return loaded;
    }
    loaded.installed = true;
    loaded.instance = format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, loaded.error);
    return loaded;
}
} // namespace quorvane::peerbench
