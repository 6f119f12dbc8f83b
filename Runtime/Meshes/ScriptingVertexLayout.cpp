/*
 * Translates vertex layouts between the type codes scripts use and native pairs of format and
 * dimension. Single channels go one way through a table lookup and the other way through case
 * tests, and the two layout functions walk streams and channels calling these. The
 * script-to-native direction reads its outputs while filling them: a nonzero dimension marks a
 * channel as taken, so the caller must pass them in cleared. Problems are reported through
 * ErrorString.
 */
#include "Runtime/Meshes/ScriptingVertexLayout.h"

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
// Format and dimension of each script type code, in code order.
const ChannelFormatDimension kScriptingVertexDataFormats[kScriptingVertexDataTypeCount] = {
    {kChannelFormatFloat, 0},   {kChannelFormatFloat, 1},   {kChannelFormatFloat, 2}, {kChannelFormatFloat, 3},
    {kChannelFormatFloat, 4},   {kChannelFormatFloat16, 2}, {kChannelFormatFloat16, 4}, {kChannelFormatColor, 4},
};
} // namespace

ChannelFormatDimension ScriptingToNativeVertexDataType(uint32_t type)
{
    if (type >= kScriptingVertexDataTypeCount)
    {
        ErrorString("Unknown VertexDataType");
        return ChannelFormatDimension{kChannelFormatFloat, 0};
    }
    return kScriptingVertexDataFormats[type];
}

uint32_t NativeToScriptingVertexDataType(ChannelFormatDimension format)
{
    // Color is recognised by format alone, whatever the dimension; the table gives it back with
    // dimension 4.
    if (format.format == kChannelFormatColor)
        return kScriptingVertexDataColor;
    if (format.format == kChannelFormatFloat16 && format.dimension == 2)
        return kScriptingVertexDataHalf2;
    if (format.format == kChannelFormatFloat16 && format.dimension == 4)
        return kScriptingVertexDataHalf4;
    // For plain floats the code is the dimension itself: float x 3 gives 3, and float x 0 gives 0,
    // the code for an absent channel, without an error.
    if (format.format == kChannelFormatFloat && format.dimension <= 4)
        return format.dimension;
    ErrorString("Format does not match a VertexDataType");
    return kScriptingVertexDataNone;
}

bool ScriptingToNativeVertexLayout(const ScriptingVertexDataLayout* layouts, int streamCount,
                                   VertexStreamsLayout& outStreams, VertexChannelsLayout& outChannels)
{
    if (streamCount < 1 || streamCount > kMaxVertexStreams)
    {
        ErrorString("Invalid number of vertex streams");
        return false;
    }
    for (int stream = 0; stream < streamCount; ++stream)
    {
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            const uint32_t type = layouts[stream].channels[channel];
            if (type == kScriptingVertexDataNone)
                continue;
            if (outChannels.channels[channel].dimension != 0)
            {
                ErrorString(Format("Channel was already defined in another vertex stream: %s",
                                   kShaderChannelNames[channel]));
                return false;
            }
            // The stream's mask gets the bit of the channel number: channel 2 in stream 1 sets bit
            // 4 in channelMasks[1].
            outStreams.channelMasks[stream] |= 1u << channel;
            outChannels.channels[channel] = ScriptingToNativeVertexDataType(type);
        }
    }
    // Checked only after all streams are read, since the position may sit in any one of them.
    const ChannelFormatDimension& position = outChannels.channels[kShaderChannelVertex];
    if (position.format == kChannelFormatFloat && position.dimension > 2)
        return true;
    ErrorString("Vertex layout requires Float3 or Float4 positions");
    return false;
}

void NativeToScriptingVertexLayout(const ChannelInfo* channels, ScriptingVertexDataLayout* outLayouts,
                                   int& outStreamCount)
{
    outStreamCount = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const ChannelInfo& info = channels[channel];
        if (info.dimension == 0)
            continue;
        // Channel records name at most four streams; a damaged one is left out.
        if (info.stream >= kMaxVertexStreams)
            continue;
        outLayouts[info.stream].channels[channel] =
            NativeToScriptingVertexDataType(ChannelFormatDimension{info.format, info.dimension});
        // The count is the highest stream index plus one, so a gap is counted too: channels in
        // streams 0 and 2 give 3, with nothing written for stream 1.
        if (info.stream + 1 > outStreamCount)
            outStreamCount = info.stream + 1;
    }
}
