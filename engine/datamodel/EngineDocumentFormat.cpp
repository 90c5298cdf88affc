#include "EngineDocumentFormat.h"

#include "DataModelIds.h"
#include "EngineDocumentUpgradeSteps.h"
#include "NumberText.h"
#include "XmlElementNamePool.h"
#include "XmlTextCheck.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace tarvex
{
namespace EngineDocumentFormat
{
    const juce::Identifier outerTag { "Tarvex" };
    const juce::Identifier versionKey { "VERSION" };
    const juce::Identifier documentTag { "tarvex" };
}

namespace
{
// The running document keeps these settings across loads: they belong to the host's session, not
// to the loaded mode.
constexpr const char* settingsKeptAcrossLoads[] { "limiter", "enable", "oversampling" };

// A document element the engine document can take over: of its kind and with a value.
bool isAdoptableDocument (const juce::ValueTree& document)
{
    return document.isValid() && document[DataModelIds::type].toString() == EngineDocumentFormat::documentType
        && document.hasProperty (DataModelIds::value);
}
// The document's lists of units, whose elements the catalogue turns into units by their kind.
constexpr const char* unitContainers[] { "macromodsources", "armodsources", "modsources", "devices" };

// A unit element without "type" cannot be told from a stray element, nor adopted by a unit.
juce::String findUntypedUnitElement (const juce::ValueTree& document)
{
    for (const auto* key : unitContainers)
        for (const auto& element : document.getChildWithName (key))
            if (! element.hasProperty (DataModelIds::type))
                return "the element \"" + element.getType().toString() + "\" in \"" + key + "\" has no \"type\"";

    return {};
}

bool refuse (juce::String* whyRefused, const juce::String& reason)
{
    if (whyRefused != nullptr)
        *whyRefused = reason;

    return false;
}
} // namespace

juce::String documentRefusalReason (const juce::ValueTree& outer)
{
    using namespace EngineDocumentFormat;

    if (! outer.isValid())
        return "no document";

    if (outer.getType() != outerTag)
        return "the outer element is \"" + outer.getType().toString() + "\", not \"" + outerTag.toString() + "\"";

    if (! outer.hasProperty (versionKey))
        return "the outer element has no \"" + versionKey.toString() + "\"";

    // Without an element the document can adopt, attaching would keep the running document while
    // the load reported success.
    if (! isAdoptableDocument (outer.getChildWithName (documentTag)))
        return "no document element \"" + documentTag.toString() + "\" of type \"" + documentType + "\" with a value";

    // An optional sign and the leading digits: "58.9" is 58, text without digits 0.
    const int version = integerOf (outer[versionKey]);

    if (version > currentVersion || version < oldestVersion)
        return "format version " + juce::String (version) + " is outside " + juce::String (oldestVersion) + " to "
             + juce::String (currentVersion);

    return {};
}

bool upgradeDocument (juce::ValueTree& outer, juce::String* whyRefused)
{
    if (const auto reason = documentRefusalReason (outer); reason.isNotEmpty())
        return refuse (whyRefused, reason);

    auto document = outer.getChildWithName (EngineDocumentFormat::documentTag);

    // The running document keeps its own MIDI sources, whatever the stored ones were.
    if (auto midiSources = document.getChildWithName ("midimodsources"); midiSources.isValid())
        document.removeChild (midiSources, nullptr);

    runDocumentUpgradeSteps (document, integerOf (outer[EngineDocumentFormat::versionKey]));

    if (const auto fault = findUntypedUnitElement (document); fault.isNotEmpty())
        return refuse (whyRefused, fault);

    return true;
}

void copyTreeContents (juce::ValueTree destination, const juce::ValueTree& source)
{
    if (destination.isValid() && source.isValid())
        destination.copyPropertiesAndChildrenFrom (source, nullptr);
}

bool loadDocumentTree (juce::ValueTree& documentTree, juce::ValueTree loaded, juce::String* whyRefused)
{
    using namespace EngineDocumentFormat;

    if (! upgradeDocument (loaded, whyRefused))
        return false;

    const auto running = documentTree.getChildWithName (documentTag);
    const auto incoming = loaded.getChildWithName (documentTag);

    for (const auto* key : settingsKeptAcrossLoads)
        copyTreeContents (incoming.getChildWithName (key), running.getChildWithName (key));

    documentTree = loaded;
    return true;
}

juce::ValueTree parseBinaryDocument (const void* data, size_t sizeInBytes)
{
    constexpr juce::uint32 binaryXmlTag = 0x21324356; // "VC2!" read as a little-endian word
    constexpr size_t headerSize = 8;

    if (data == nullptr || sizeInBytes <= headerSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlTag)
        return {};

    // A length beyond the data is cut to what is there.
    const auto textLength = std::min ({ (size_t) juce::ByteOrder::littleEndianInt (bytes + 4), sizeInBytes - headerSize,
                                        (size_t) std::numeric_limits<int>::max() });

    if (textLength == 0)
        return {};

    // The text is checked first: the framework's parser would read past its end or recurse
    // without bound on some damaged texts. Text after a zero byte was never read.
    auto text = std::string_view (bytes + headerSize, textLength);
    text = text.substr (0, text.find ('\0'));
    if (text.empty() || ! isParsableXmlText (text, maximumXmlNestingDepth))
        return {};

    const XmlElementNamePool names (text);
    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

bool loadDocumentTree (juce::ValueTree& documentTree, const void* data, size_t sizeInBytes, juce::String* whyRefused)
{
    const auto loaded = parseBinaryDocument (data, sizeInBytes);

    if (! loaded.isValid())
        return refuse (whyRefused, "no stored document (\"VC2!\" binary XML) in the data");

    return loadDocumentTree (documentTree, loaded, whyRefused);
}
} // namespace tarvex
