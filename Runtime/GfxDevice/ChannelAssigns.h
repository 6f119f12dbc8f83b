#pragma once

#include <cstdint>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

/// Which shader channel feeds each vertex component of the device's layout.
class ChannelAssigns
{
public:
    ChannelAssigns();

    /// Binds source to target (unless target is -1) and marks source as used.
    void Bind(ShaderChannel source, VertexComponent target);
    /// Unbinds target; the source mask keeps the channel that fed it.
    void Unbind(VertexComponent target);
    /// Takes every binding other has; components other leaves unbound keep theirs.
    void MergeWith(const ChannelAssigns& other);
    /// Takes the 28 component slots (-1 unbound) and both masks as they are.
    void SetRaw(const int8_t channels[kVertexCompCount], uint32_t targetMap, uint32_t sourceMap);

    uint32_t GetTargetMap() const { return m_TargetMap; }
    uint32_t GetSourceMap() const { return m_SourceMap; }
    ShaderChannel GetSourceForTarget(VertexComponent target) const { return (ShaderChannel)m_Channels[target]; }

    bool operator==(const ChannelAssigns& other) const;
    bool operator!=(const ChannelAssigns& other) const { return !(*this == other); }

private:
    uint32_t m_TargetMap;
    uint32_t m_SourceMap;
    int8_t m_Channels[kVertexCompCount];
};

/// The shader channel a vertex input name stands for, after ASCII upper-casing:
/// "VERTEX" 0 ... "TANGENT" 7; -1 (kShaderChannelNone) for any other name.
ShaderChannel GetShaderChannelFromName(const OrvelStr& name);
