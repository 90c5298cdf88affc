/*
 * Turns a document file into the binary form the engine loads, then loads it. The File overload
 * finds the file by its full path and defers to the FoundFile overload, which reads every byte and
 * passes them to documentFromFileBytes. Bytes starting with the four-byte tag pass through
 * unchanged. Anything else is treated as readable XML: it is checked, parsed only to report what
 * is wrong, and then wrapped by toBinary. loadDocument tries the facade first and asks the format
 * for a reason only when the facade refuses.
 */
#include "EngineDocumentFile.h"

#include "CommandLineText.h"

#include "datamodel/EngineDocumentFormat.h"
#include "datamodel/XmlElementNamePool.h"
#include "datamodel/XmlTextCheck.h"

#include <cerrno>
#include <cstring>

namespace quorvane::enginerender
{
namespace
{
    constexpr char binaryTag[] = { 'V', 'C', '2', '!' };

    // Only the first four bytes are compared, so a file shorter than the tag always counts as
    // text.
    bool isBinary (const juce::MemoryBlock& bytes)
    {
        return bytes.getSize() >= sizeof (binaryTag) && std::memcmp (bytes.getData(), binaryTag, sizeof (binaryTag)) == 0;
    }

    // The framework's binary XML form: the tag, the text's length (32-bit little-endian), the
    // text and a zero byte.
    juce::MemoryBlock toBinary (const juce::String& xml)
    {
        const auto text = xml.toUTF8();
        // sizeInBytes counts the terminating zero, which the length field leaves out. For "<a/>",
        // sizeInBytes is 5 and the length is 4, while the write below writes 5 bytes, zero
        // included.
        const auto length = text.sizeInBytes() - 1;

        juce::MemoryOutputStream stream;
        stream.write (binaryTag, sizeof (binaryTag));
        stream.writeInt ((int) length);
        stream.write (text.getAddress(), length + 1);
        return stream.getMemoryBlock();
    }
} // namespace

std::optional<juce::MemoryBlock> readDocumentFile (const juce::File& file, juce::String& error)
{
    return readDocumentFile (tools::FoundFile::find (file.getFullPathName(), tools::FileOptionKind::file), error);
}

std::optional<juce::MemoryBlock> readDocumentFile (const tools::FoundFile& file, juce::String& error)
{
    const auto cannot = [&] (const juce::String& why)
    {
        error = "cannot read the document " + file.getName() + (why.isEmpty() ? juce::String() : ": " + why);
        return std::nullopt;
    };

    // A FIFO or a device would hold the read until a writer comes: found, it is none.
    if (file.getProblem() != tools::FoundFile::Problem::none)
        return cannot (file.getReason());

    juce::MemoryBlock bytes;
    const auto stream = file.createInputStream();
    if (stream == nullptr)
        return cannot (std::strerror (errno));
    // A short read, meaning fewer bytes than the stream's total length, fails with no reason text.
    if (stream->readIntoMemoryBlock (bytes) != (size_t) stream->getTotalLength())
        return cannot ({});
    return documentFromFileBytes (bytes, file.getFileName(), error);
}

std::optional<juce::MemoryBlock> documentFromFileBytes (const juce::MemoryBlock& bytes, const juce::String& name, juce::String& error)
{
    // The binary form is not checked here; the engine judges it when it loads.
    if (isBinary (bytes))
        return bytes;

    // The readable form: parsed once here only to say what is wrong with it, after the check that
    // keeps damaged text away from the parser.
    const auto text = juce::MemoryInputStream (bytes, false).readEntireStreamAsString();
    if (! tarvex::isParsableXmlText ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }, tarvex::maximumXmlNestingDepth))
    {
        error = name + " is not an engine document: its text is not XML as documents are written (UTF-8 without zero bytes; "
              + "no comments, CDATA sections or DTDs; elements nested at most " + juce::String (tarvex::maximumXmlNestingDepth)
              + " deep)";
        return std::nullopt;
    }
    const tarvex::XmlElementNamePool names ({ text.toRawUTF8(), text.getNumBytesAsUTF8() });
    juce::XmlDocument parser (text);
    if (parser.getDocumentElement() == nullptr)
    {
        const auto parseError = parser.getLastParseError();
        error = name + " is not an engine document: "
              + (parseError.isNotEmpty() ? "its XML does not parse (" + tools::shownArgument (parseError) + ")" : juce::String ("it holds no XML"));
        return std::nullopt;
    }
    // Only the text is kept; the parsed element served solely to produce the error message.
    return toBinary (text);
}

bool loadDocument (tarvexlib::TarvexCore::InstanceHolder& engine, const juce::MemoryBlock& bytes, juce::String& error)
{
    if (tarvexlib::TarvexCore::loadDocument (engine, bytes.getData(), bytes.getSize()))
        return true;

    // The facade only says no; the format says why.
    const auto parsed = tarvex::parseBinaryDocument (bytes.getData(), bytes.getSize());
    // A binary form that does not parse gets a fixed reason instead of the format's refusal
    // reason.
    const auto reason = parsed.isValid() ? tarvex::documentRefusalReason (parsed) : juce::String ("its binary form holds no XML");
    error = "the engine refuses the document: " + (reason.isNotEmpty() ? tools::shownArgument (reason) : juce::String ("it cannot be installed"));
    return false;
}
} // namespace quorvane::enginerender
