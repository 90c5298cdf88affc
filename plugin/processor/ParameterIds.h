#pragma once

namespace quorvane::ParameterIds
{
// The host parameters, in the order the host lists them.
inline constexpr const char* band1Push = "pb1push";
inline constexpr const char* band2Push = "pb2push";
inline constexpr const char* band3Push = "pb3push";
inline constexpr const char* band12Crossover = "pb12xf";
inline constexpr const char* band23Crossover = "pb23xf";
inline constexpr const char* inputGain = "pingain";
inline constexpr const char* denoise = "pdenoise";
inline constexpr const char* clipper = "pclipper";
inline constexpr const char* wetGain = "poutgain";
inline constexpr const char* dryGain = "pdrygain";
inline constexpr const char* enable = "penable";

// The mode: a host parameter only so that states of the older format can be migrated; the
// private one of the same ID is the working mode.
inline constexpr const char* mode = "poperation";

// The private parameters (besides the mode), which only the editor and the saved state see.
inline constexpr const char* band12Link = "pb12link";
inline constexpr const char* band12LinkOffset = "pb12loff";
inline constexpr const char* band23Link = "pb23link";
inline constexpr const char* band23LinkOffset = "pb23loff";
inline constexpr const char* linearPhase = "plinp";
inline constexpr const char* oversampling = "povs";
} // namespace quorvane::ParameterIds
