#pragma once

// The script side's description of a vertex layout: one type code per channel
// and stream, and its translation to and from the native channel layouts.

#include <cstdint>

#include "Runtime/Meshes/VertexData.h"

/// A channel's format and dimension as scripts name them; 0 means absent.
enum ScriptingVertexDataType
{
    kScriptingVertexDataNone = 0,
    kScriptingVertexDataFloat1 = 1,
    kScriptingVertexDataFloat2 = 2,
    kScriptingVertexDataFloat3 = 3,
    kScriptingVertexDataFloat4 = 4,
    kScriptingVertexDataHalf2 = 5,
    kScriptingVertexDataHalf4 = 6,
    kScriptingVertexDataColor = 7,
    kScriptingVertexDataTypeCount = 8
};

/// One vertex stream as scripts see it: a type code per channel, 0 for a
/// channel the stream does not hold.
struct ScriptingVertexDataLayout
{
    uint32_t channels[kShaderChannelCount];

    ScriptingVertexDataLayout() : channels() {}
};

/// The format and dimension of a code; a code of 8 or more logs "Unknown
/// VertexDataType" and gives float with dimension 0.
ChannelFormatDimension ScriptingToNativeVertexDataType(uint32_t type);
/// The code of a format and dimension; 0 (after an error) for one that has none.
uint32_t NativeToScriptingVertexDataType(ChannelFormatDimension format);
/// Fills the cleared outputs from streamCount script streams. False (after the
/// error) for a stream count outside 1-4, a channel in two streams (the outputs
/// then stay partly filled) or positions that are not float x 3 or x 4.
bool ScriptingToNativeVertexLayout(const ScriptingVertexDataLayout* layouts, int streamCount,
                                   VertexStreamsLayout& outStreams, VertexChannelsLayout& outChannels);
/// Fills four cleared script streams from eight channel records and sets
/// outStreamCount to the number of streams used.
void NativeToScriptingVertexLayout(const ChannelInfo* channels, ScriptingVertexDataLayout* outLayouts,
                                   int& outStreamCount);
