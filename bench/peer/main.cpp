// quorvane_peer_bench: the built Quorvane.vst3 side by side with other makers' multiband
// compressors (LV2, where installed) in one process: every plug-in plays the same stereo signal in
// interleaved rounds, and the median round gives each one's share of one core and the ratios.
//
//   quorvane_peer_bench [--plugin Quorvane.vst3] [--rate 48000] [--block 512]
//                       [--rounds 20] [--seconds 10] [--signal noise|sine|sweep|impulse|silence | --input in.wav]
//                       [--mode "3-Band Stress" | 0..8 | all]... [--oversample 1x|2x|4x|all]...
//                       [--linear-phase off|on|both] [--set "Band 1 Push=60 %"]...
//   quorvane_peer_bench --list-peers     # the installed peers' parameters, with their current texts
//
// scripts/bench-peer builds it (CMake option QUORVANE_PEER_BENCH) and runs it. Peers that are not
// installed are named and left out; the exit code is still 0.
#include "CommandLineFiles.h"
#include "CommandLineText.h"
#include "InterleavedRounds.h"
#include "PeerPlugins.h"
#include "RenderHost.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <set>

namespace
{
using namespace quorvane;
using namespace quorvane::peerbench;

// The names a message quotes are shown where it is made (tools::shownArgument).
int fail (const juce::String& message)
{
    std::cerr << "quorvane_peer_bench: " << message << std::endl;
    return 1;
}

// One way to run Quorvane; the mode is resolved against the plug-in's own mode names.
struct QuorvaneSetup
{
    juce::String mode;
    int oversampling = 0; // 0 off, 1 2x, 2 4x
    bool linearPhase = false;
};

struct Arguments
{
    // Names as typed, found as the render hosts find them (see tools::FoundFile).
    juce::String plugin = render::builtPluginBundle().getFullPathName();
    juce::String input;
    tools::TestSignal signal = tools::TestSignal::noise;
    juce::String signalName = "noise";
    double seconds = 10.0;
    RoundSettings rounds;
    juce::StringArray modes;
    std::set<int> oversamplings;
    juce::StringArray linearPhases { "off" };
    std::vector<std::pair<juce::String, juce::String>> parameterSettings;
    bool listPeers = false;
};

std::optional<std::pair<juce::String, juce::String>> nameAndText (const juce::String& setting)
{
    if (! setting.contains ("="))
        return std::nullopt;
    return std::pair { setting.upToFirstOccurrenceOf ("=", false, false).trim(),
                       setting.fromFirstOccurrenceOf ("=", false, false).trim() };
}

std::optional<Arguments> parse (const juce::StringArray& args, juce::String& error)
{
    Arguments parsed;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& option = args[i];
        if (option == "--list-peers")
        {
            parsed.listPeers = true;
            continue;
        }
        if (i + 1 >= args.size())
        {
            error = tools::shownArgument (option) + " needs a value";
            return std::nullopt;
        }
        const auto value = args[++i];

        if (option == "--plugin" || option == "--input")
        {
            const auto kind = option == "--plugin" ? tools::FileOptionKind::bundle : tools::FileOptionKind::file;
            const auto name = tools::readFileOption (option, value, error, kind);
            if (! name)
                return std::nullopt;
            (option == "--plugin" ? parsed.plugin : parsed.input) = *name;
        }
        else if (option == "--rate") parsed.rounds.sampleRate = value.getDoubleValue();
        else if (option == "--block") parsed.rounds.blockSize = value.getIntValue();
        else if (option == "--rounds") parsed.rounds.rounds = value.getIntValue();
        else if (option == "--seconds") parsed.seconds = value.getDoubleValue();
        else if (option == "--mode") parsed.modes.add (value);
        else if (option == "--signal")
        {
            const auto signal = tools::testSignalFromName (value);
            if (! signal)
            {
                error = "unknown signal " + tools::shownArgument (value);
                return std::nullopt;
            }
            parsed.signal = *signal;
            parsed.signalName = value;
        }
        else if (option == "--oversample")
        {
            const juce::StringArray names { "1x", "2x", "4x" };
            const auto index = value.equalsIgnoreCase ("off") ? 0 : names.indexOf (value, true);
            if (value.equalsIgnoreCase ("all"))
                parsed.oversamplings.insert ({ 0, 1, 2 });
            else if (index >= 0)
                parsed.oversamplings.insert (index);
            else
            {
                error = "oversampling is 1x, 2x, 4x or all";
                return std::nullopt;
            }
        }
        else if (option == "--linear-phase")
        {
            if (value == "both")
                parsed.linearPhases = { "off", "on" };
            else if (value == "on" || value == "off")
                parsed.linearPhases = { value };
            else
            {
                error = "linear phase is off, on or both";
                return std::nullopt;
            }
        }
        else if (option == "--set")
        {
            const auto setting = nameAndText (value);
            if (! setting)
            {
                error = "--set takes \"Name=text\"";
                return std::nullopt;
            }
            parsed.parameterSettings.push_back (*setting);
        }
        else
        {
            error = "unknown option " + tools::shownArgument (option);
            return std::nullopt;
        }
    }

    if (parsed.rounds.sampleRate < 8000.0 || parsed.rounds.blockSize < 1 || parsed.rounds.rounds < 1 || parsed.seconds <= 0.0)
    {
        error = "rate must be at least 8000, block and rounds at least 1, seconds above 0";
        return std::nullopt;
    }
    if (parsed.modes.isEmpty())
        parsed.modes.add ("3-Band Stress");
    if (parsed.oversamplings.empty())
        parsed.oversamplings.insert (0);
    return parsed;
}

// The signal every plug-in plays each round: whole blocks, stereo (a mono file on both sides, a
// short one looped).
std::optional<juce::AudioBuffer<float>> makeRoundSignal (const Arguments& arguments, juce::String& error)
{
    const auto& settings = arguments.rounds;
    const auto blocks = std::max (1, (int) std::ceil (arguments.seconds * settings.sampleRate / settings.blockSize));
    const auto length = blocks * settings.blockSize;

    if (arguments.input.isEmpty())
        return tools::makeTestSignal (arguments.signal, 2, length, settings.sampleRate);

    auto fileRate = settings.sampleRate;
    const auto file = tools::FoundFile::find (arguments.input, tools::FileOptionKind::file);
    const auto audio = tools::readAudioFile (file, fileRate, error);
    if (! audio)
        return std::nullopt;
    if (audio->getNumSamples() == 0)
    {
        error = "cannot read " + file.getName() + ": it holds no audio";
        return std::nullopt;
    }
    juce::AudioBuffer<float> signal (2, length);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            signal.setSample (channel, i, audio->getSample (std::min (channel, audio->getNumChannels() - 1), i % audio->getNumSamples()));
    return signal;
}

std::optional<int> modeIndexFromText (const juce::StringArray& modeNames, const juce::String& text)
{
    const auto index = text.containsOnly ("0123456789") ? text.getIntValue() : modeNames.indexOf (text, true);
    return juce::isPositiveAndBelow (index, modeNames.size()) ? std::optional<int> (index) : std::nullopt;
}

// Every requested mode x oversampling x linear phase, each in an instance of its own, of the
// plug-in found (which must outlive them).
std::optional<std::vector<Contender>> loadQuorvaneSetups (const Arguments& arguments, const render::FoundPlugin& plugin, juce::String& error)
{
    auto probe = render::loadPlugin (plugin, arguments.rounds.sampleRate, arguments.rounds.blockSize);
    if (probe.instance == nullptr)
    {
        error = probe.error;
        return std::nullopt;
    }
    const auto modeNames = render::modeChoices (*probe.instance);

    std::vector<int> modes;
    for (const auto& mode : arguments.modes)
    {
        if (mode.equalsIgnoreCase ("all"))
        {
            for (int index = 0; index < modeNames.size(); ++index)
                modes.push_back (index);
            continue;
        }
        const auto index = modeIndexFromText (modeNames, mode);
        if (! index)
        {
            error = "unknown mode " + tools::shownArgument (mode) + " (one of: " + tools::shownArgument (modeNames.joinIntoString (", ")) + ")";
            return std::nullopt;
        }
        modes.push_back (*index);
    }

    std::vector<Contender> setups;
    for (const auto mode : modes)
        for (const auto oversampling : arguments.oversamplings)
            for (const auto& linearPhase : arguments.linearPhases)
            {
                auto loaded = render::loadPlugin (plugin, arguments.rounds.sampleRate, arguments.rounds.blockSize);
                if (loaded.instance == nullptr)
                {
                    error = loaded.error;
                    return std::nullopt;
                }
                const render::PrivateSettings settings { mode, oversampling, linearPhase == "on" };
                if (! render::applyPrivateSettings (*loaded.instance, settings))
                {
                    error = "the plug-in's state could not be read or written";
                    return std::nullopt;
                }
                Contender setup;
                setup.label = "Quorvane \"" + modeNames[mode] + "\" " + juce::String (1 << oversampling) + "x"
                              + (linearPhase == "on" ? " linear phase" : "");
                setup.plugin = std::move (loaded.instance);
                setup.configure = [settings = arguments.parameterSettings] (juce::AudioPluginInstance& plugin)
                {
                    for (const auto& [name, text] : settings)
                        if (const auto entry = render::setParameterFromText (plugin, name, text); ! entry)
                            return "--set " + tools::shownArgument (name + "=" + text).quoted() + ": " + entry.error;
                    return juce::String();
                };
                setups.push_back (std::move (setup));
            }
    return setups;
}

void listPeerParameters (const RoundSettings& settings)
{
    juce::LV2PluginFormat format;
    for (const auto& peer : knownPeers())
    {
        auto loaded = loadPeer (format, peer, settings.sampleRate, settings.blockSize);
        std::cout << peer.label << " (" << peer.uri << ")";
        if (loaded.instance == nullptr)
        {
            std::cout << ": " << loaded.error << "\n";
            continue;
        }
        std::cout << "\n";
        loaded.instance->prepareToPlay (settings.sampleRate, settings.blockSize);
        for (auto* parameter : loaded.instance->getParameters())
            std::cout << "  " << parameter->getName (256) << " = " << parameter->getCurrentValueAsText() << "\n";
        loaded.instance->releaseResources();
    }
}

std::string column (const juce::String& text, int width)
{
    return text.paddedRight (' ', width).toStdString();
}

void printTable (const std::vector<Contender>& contenders, double audioSecondsPerRound, const RoundSettings& settings)
{
    int width = 10;
    for (const auto& contender : contenders)
        width = std::max (width, contender.label.length() + 2);

    std::cout << "\n" << column ("plug-in", width) << "% of one core (median; fastest .. slowest round)\n";
    for (const auto& contender : contenders)
    {
        const auto share = coreShare (contender, audioSecondsPerRound);
        std::cout << column (contender.label, width) << std::fixed << std::setprecision (2) << std::setw (6) << share.median
                  << "   (" << share.fastest << " .. " << share.slowest << ")\n";
    }

    std::cout << "\n" << column ("plug-in", width)
              << "slowest blocks by thread CPU time, % of the block (99.9th, 99.99th percentile, max at block)\n";
    for (const auto& contender : contenders)
    {
        const auto worst = worstBlocks (contender, settings);
        std::cout << column (contender.label, width) << std::fixed << std::setprecision (2) << std::setw (6) << worst.p999
                  << "  " << std::setw (6) << worst.p9999 << "  " << std::setw (7) << worst.max << " at " << worst.maxBlock << "\n";
    }

    std::vector<const Contender*> peers, ours;
    for (const auto& contender : contenders)
        (contender.isPeer ? peers : ours).push_back (&contender);
    if (peers.empty())
        return;

    std::cout << "\n" << column ("ratio: Quorvane / peer", width);
    for (const auto* peer : peers)
        std::cout << column (peer->label, peer->label.length() + 3);
    std::cout << "\n";
    for (const auto* setup : ours)
    {
        std::cout << column (setup->label, width);
        const auto ourShare = coreShare (*setup, audioSecondsPerRound).median;
        for (const auto* peer : peers)
        {
            const auto peerShare = coreShare (*peer, audioSecondsPerRound).median;
            const auto ratio = peerShare > 0.0 ? juce::String (ourShare / peerShare, 2) + "x" : juce::String ("-");
            std::cout << column (ratio, peer->label.length() + 3);
        }
        std::cout << "\n";
    }
}

int run (const juce::StringArray& args)
{
    juce::String error;
    const auto arguments = parse (args, error);
    if (! arguments)
        return fail (error);
    const auto& settings = arguments->rounds;

    if (arguments->listPeers)
    {
        listPeerParameters (settings);
        return 0;
    }

    const auto signal = makeRoundSignal (*arguments, error);
    if (! signal)
        return fail (error);
    const auto audioSecondsPerRound = signal->getNumSamples() / settings.sampleRate;

    // Made before the plug-ins, so that they outlive the peers and instances they load.
    juce::LV2PluginFormat lv2Format;
    const auto plugin = render::FoundPlugin::find (arguments->plugin);
    auto setups = loadQuorvaneSetups (*arguments, plugin, error);
    if (! setups)
        return fail (error);
    auto contenders = std::move (*setups);

    for (const auto& peer : knownPeers())
    {
        auto loaded = loadPeer (lv2Format, peer, settings.sampleRate, settings.blockSize);
        if (loaded.instance == nullptr)
        {
            std::cout << "peer left out: " << peer.label << " (" << peer.uri << "): " << loaded.error
                      << (loaded.installed ? "" : ", Debian package " + peer.debianPackage) << "\n";
            continue;
        }
        juce::StringArray settingTexts;
        for (const auto& [name, text] : peer.settings)
            settingTexts.add (name + " = " + text);
        std::cout << "peer: " << peer.label << " (" << peer.uri << "), " << settingTexts.joinIntoString (", ") << "\n";

        Contender contender;
        contender.label = peer.label;
        contender.plugin = std::move (loaded.instance);
        contender.configure = [&peer] (juce::AudioPluginInstance& plugin) { return applyPeerSettings (plugin, peer); };
        contender.isPeer = true;
        contenders.push_back (std::move (contender));
    }

    for (auto& contender : contenders)
    {
        const auto problem = prepareAndWarmUp (contender, *signal, settings);
        if (problem.isNotEmpty())
            return fail (contender.label + " " + problem);
    }

    std::cout << "timing " << contenders.size() << " plug-ins: stereo " << settings.sampleRate << " Hz, "
              << settings.blockSize << "-sample blocks, " << settings.rounds << " interleaved rounds of "
              << audioSecondsPerRound << " s of "
              << (arguments->input.isEmpty() ? arguments->signalName : tools::shownArgument (arguments->input)) << "\n";
    runInterleavedRounds (contenders, *signal, settings);
    printTable (contenders, audioSecondsPerRound, settings);

    for (auto& contender : contenders)
        contender.plugin->releaseResources();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // This thread is the host's message thread: the plug-ins' reports arrive here.
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (tools::argumentText (argv[i])); // file names as the bytes given
    return run (args);
}
