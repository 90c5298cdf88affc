#include "PeerPlugins.h"

namespace quorvane::peerbench
{
const std::vector<PeerPlugin>& knownPeers()
{
    static const std::vector<PeerPlugin> peers {
        { "LSP Multiband Compressor Stereo", "http://lsp-plug.in/plugins/lv2/mb_compressor_stereo", "lsp-plugins-lv2", {} },
        { "ZaMultiCompX2", "urn:zamaudio:ZaMultiCompX2", "zam-plugins", {} },
    };
    return peers;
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
