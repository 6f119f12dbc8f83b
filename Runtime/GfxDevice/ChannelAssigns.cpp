/*
 * Keeps a component-to-channel table in step with two bit masks, one of bound components and one
 * of used channels. Binding and merging update table and masks together, while unbinding leaves
 * the source mask alone, so it can name channels that feed nothing.
 */
#include "Runtime/GfxDevice/ChannelAssigns.h"

#include <cstring>

ChannelAssigns::ChannelAssigns()
    : m_TargetMap(0)
    , m_SourceMap(0)
{
    // Setting every byte to 0xFF makes each int8_t slot read -1, the unbound value.
    std::memset(m_Channels, -1, sizeof(m_Channels));
}

void ChannelAssigns::Bind(ShaderChannel source, VertexComponent target)
{
    if (target != kVertexCompNone)
    {
        m_Channels[target] = (int8_t)source;
        m_TargetMap |= 1u << target;
    }
    if (source != kShaderChannelNone)
        m_SourceMap |= 1u << source;
}

void ChannelAssigns::Unbind(VertexComponent target)
{
    m_TargetMap &= ~(1u << target);
    m_Channels[target] = -1;
}

void ChannelAssigns::MergeWith(const ChannelAssigns& other)
{
    for (int target = 0; target < kVertexCompCount; ++target)
    {
        const int source = other.m_Channels[target];
        if (source == -1)
            continue;
        m_Channels[target] = (int8_t)source;
        m_TargetMap |= 1u << target;
        m_SourceMap |= 1u << source;
    }
}

bool ChannelAssigns::operator==(const ChannelAssigns& other) const
{
    // Equal bindings can still compare unequal, because a channel that was bound and then unbound
    // stays in the source mask.
    return m_TargetMap == other.m_TargetMap && m_SourceMap == other.m_SourceMap &&
           std::memcmp(m_Channels, other.m_Channels, sizeof(m_Channels)) == 0;
}

void ChannelAssigns::SetRaw(const int8_t channels[kVertexCompCount], uint32_t targetMap, uint32_t sourceMap)
{
    std::memcpy(m_Channels, channels, sizeof(m_Channels));
    m_TargetMap = targetMap;
    m_SourceMap = sourceMap;
}

ShaderChannel GetShaderChannelFromName(const OrvelStr& name)
{
    // The position in this table is the returned channel number, so the order must follow
    // ShaderChannel: "texcoord1" is upper-cased, matches entry 4 and returns 4.
    static const char* const kChannelNames[kShaderChannelCount] = {"VERTEX",    "NORMAL",    "COLOR",     "TEXCOORD",
                                                                   "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};
    OrvelStr upper(name);
    for (char& c : upper)
    {
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    }
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (upper == kChannelNames[channel])
            return (ShaderChannel)channel;
    }
    return kShaderChannelNone;
}
