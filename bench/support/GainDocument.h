#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::bench
{
// The devices of the benchmarks' documents: the main input through a "Gain Lin" device to the main
// output. Its gain is the modulation target "8c1b31f6e99c5362b6b9edb6817f5d64".
inline constexpr const char* gainDevices = R"(
  <devices type="container" value="0" containedtype="device">
    <c1 type="device" value="1000"><name type="string" value="Stereo In"/><uuid type="uuid" value="eda28bec7af15c53963c17091eca1427"/>
      <row type="int" value="0"/><col type="int" value="0"/><width type="int" value="1"/><height type="int" value="1"/></c1>
    <c2 type="device" value="1500"><name type="string" value="Gain"/><uuid type="uuid" value="0b4acaf905095d2b9a1759247aad43f4"/>
      <row type="int" value="1"/><col type="int" value="0"/><width type="int" value="1"/><height type="int" value="1"/>
      <gain type="modtarget" value="100"><uuid type="uuid" value="8c1b31f6e99c5362b6b9edb6817f5d64"/><gain type="float" value="0"/></gain></c2>
    <c3 type="device" value="1100"><name type="string" value="Stereo Out"/><uuid type="uuid" value="902deaa3c3c456e3b2ca888bf39856cb"/>
      <row type="int" value="2"/><col type="int" value="0"/><width type="int" value="1"/><height type="int" value="1"/></c3>
  </devices>)";

// The binary form the engine loads: "VC2!", the text's 32-bit little-endian length, the text and a
// zero byte.
inline juce::MemoryBlock binaryDocument (const void* text, size_t length)
{
    juce::MemoryOutputStream stream;
    stream.writeInt (0x21324356);
    stream.writeInt ((int) length);
    stream.write (text, length);
    stream.writeByte (0);
    return stream.getMemoryBlock();
}

inline juce::MemoryBlock binaryDocument (const juce::String& xml)
{
    return binaryDocument (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
}
} // namespace quorvane::bench
