#pragma once

#include <cstdint>

namespace quorvane::PluginDescriptor
{
// What hosts are told about the plug-in. The values come from the build's product configuration
// (plugin/CMakeLists.txt), which also hands them to the format wrappers.
inline constexpr const char* name = QUORVANE_PLUGIN_NAME;
inline constexpr const char* manufacturerName = QUORVANE_MANUFACTURER_NAME;
inline constexpr const char* manufacturerWebsite = QUORVANE_MANUFACTURER_WEBSITE;
inline constexpr const char* manufacturerCodeText = QUORVANE_MANUFACTURER_CODE;
inline constexpr const char* pluginCodeText = QUORVANE_PLUGIN_CODE;
inline constexpr const char* versionText = QUORVANE_VERSION;
inline constexpr const char* vst3Categories = QUORVANE_VST3_CATEGORIES;

// A four-character code as hosts compare it: the first character in the top byte.
constexpr std::uint32_t fourCharCode (const char* text)
{
    return (std::uint32_t (std::uint8_t (text[0])) << 24) | (std::uint32_t (std::uint8_t (text[1])) << 16)
         | (std::uint32_t (std::uint8_t (text[2])) << 8) | std::uint32_t (std::uint8_t (text[3]));
}

inline constexpr std::uint32_t manufacturerCode = fourCharCode (manufacturerCodeText);
inline constexpr std::uint32_t pluginCode = fourCharCode (pluginCodeText);

// 0xMMmmpp from "M.m.p": the form of the AAX package version.
inline constexpr std::uint32_t versionCode = (QUORVANE_VERSION_MAJOR << 16) | (QUORVANE_VERSION_MINOR << 8) | QUORVANE_VERSION_PATCH;
} // namespace quorvane::PluginDescriptor
