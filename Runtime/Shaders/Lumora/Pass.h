#pragma once

// One rendering pass of a sub-shader: a normal pass sets its render state and
// programs before geometry is drawn; a grab pass copies the frame into a
// temporary texture and publishes it as a global texture property. Passes are
// shared between sub-shaders by a plain (not atomic) reference count.

#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"
#include "Runtime/Shaders/Lumora/ShaderState.h"

class ChannelAssigns;
class Shader;
class ShaderErrors;
class ShaderPropertySheet;
struct ShaderPassContext;

namespace Lumora
{
class Pass
{
public:
    enum PassType
    {
        kPassNormal = 0,
        kPassUse = 1,
        kPassGrab = 2
    };

    explicit Pass(PassType type);

    /// A normal pass from its parsed form; null when the device drops it.
    static Pass* CreateFromParsedPass(const ParserPass& parsed, ShaderErrors& errors, Shader* shader);
    static Pass* CreateFromParsedPass(const ParserGrabPass& parsed);

    void Retain() { ++m_RefCount; }
    /// Drops one reference; the last one destroys the pass.
    void Release();
    int GetRefCount() const { return m_RefCount; }

    /// Light mode and soft-vegetation flag from the tags.
    void SetupPassOptions();
    bool IsPassSupported() const;
    /// Applies the pass; the vertex channel assignments to bind, or null.
    const ChannelAssigns* ApplyPass(uint32_t stateKey, const ShaderPropertySheet* props, ShaderPassContext& context,
                                    Shader* shader, int subShaderIndex);
    uint32_t ComputePassValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* props,
                                   const ShaderPropertySheet* globals, Shader* shader);

    ShaderState& GetState() { return m_State; }
    const ShaderState& GetState() const { return m_State; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    PassType GetPassType() const { return m_PassType; }
    ParserTagMap& GetTags() { return m_Tags; }
    const ParserTagMap& GetTags() const { return m_Tags; }
    /// The value ID of a tag, or -1.
    int GetTag(int tag) const;
    int GetLightMode() const { return m_State.m_LightMode; }
    bool GetRequireSoftVegetation() const { return m_RequireSoftVegetation; }
    int GetGrabTextureName() const { return m_GrabTextureName; }
    void SetGrabTextureName(int name) { m_GrabTextureName = name; }
    PropertyNamesSet& GetPropertyNames() { return m_PropertyNames; }
    const PropertyNamesSet& GetPropertyNames() const { return m_PropertyNames; }

    /// Forgets the frame's grab textures without releasing them (the pool dropped them all).
    static void DidClearAllTempRenderTextures();

    /// Use Release; destroying a pass others still hold breaks them.
    ~Pass() = default;

private:
    const ChannelAssigns* ApplyGrabPass(ShaderPassContext& context);

    ShaderState m_State;
    std::string m_Name;
    PassType m_PassType;
    int m_RefCount;
    bool m_RequireSoftVegetation;
    ParserTagMap m_Tags;
    int m_GrabTextureName;
    PropertyNamesSet m_PropertyNames;
};

/// Hash of the float values of the names (local sheet, then global); 0 for no name.
uint32_t ComputeStateBlockValuesHash(const dynamic_array<int>& names, const ShaderPropertySheet* props,
                                     const ShaderPropertySheet* globals);
/// Releases the frame's grab textures to the pool and forgets them.
void ClearGrabPassFrameState();
}
