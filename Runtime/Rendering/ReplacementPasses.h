#pragma once

// Two passes that draw objects with a shader other than their own: the
// replacement pass (a replacement shader's sub-shader chosen by a tag, every
// pass, never batched) and the depth pass (each opaque object's shadow-caster
// pass into the current depth target, batched where the state allows).

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"

class BaseRenderer;
class Camera;
class Shader;
namespace Orvel
{
class Material;
}

/// The packed sort key: sub-shader (5 bits), static batch index (8), the top 10 bits of the
/// view depth's float pattern, bits 1-5 of the material's instance ID, 4 zero bits.
uint32_t PackReplacementSortKey(int subShaderIndex, int staticBatchIndex, float viewDepth, int materialInstanceID);

struct RODataReplacement
{
    uint32_t sortKey;
    uint32_t nodeIndex;
    uint32_t subShaderIndex;
    Shader* shader;
    uint32_t materialIndex;
    float lodFade;
    uint32_t globalLayeringData;
    uint16_t distanceSortPriority;
};

struct RODataDepthPass
{
    uint32_t sortKey;
    uint32_t nodeIndex;
    uint32_t subShaderIndex;
    Shader* shader;
    uint32_t materialIndex;
    float lodFade;
};

struct ROSorterReplacement
{
    bool operator()(const RODataReplacement& a, const RODataReplacement& b) const
    {
        if (a.globalLayeringData != b.globalLayeringData)
            return a.globalLayeringData < b.globalLayeringData;
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        return a.distanceSortPriority > b.distanceSortPriority;
    }
};

struct ROSorterDepthPass
{
    bool operator()(const RODataDepthPass& a, const RODataDepthPass& b) const { return a.sortKey < b.sortKey; }
};

typedef std::map<BaseRenderer*, unsigned int> RendererNodeIndexMap;

class ReplacementPass : public ThreadSharedObject
{
public:
    ReplacementPass();

    void Prepare(Camera& camera, const dynamic_array<VisibleNode>& nodes, const ShaderReplaceData& replace);
    void Prepare(Camera& camera, const RenderObjectDataContainer& objects, const ShaderReplaceData& replace);
    void PrepareSubset(Orvel::Material* material, int materialIndex, const VisibleNode& node, float viewDepth,
                       const ShaderReplaceData& replace, RendererNodeIndexMap& nodeIndexOfRenderer);
    /// Sorts, lets the device run the pass's job and drops the creator's reference.
    void PerformRendering(ShaderPassContext& context);

    RenderNodeQueue m_Nodes;
    ShaderPassContext m_Context;
    dynamic_array<RODataReplacement> m_Records;
    JobFence m_Fence;
    Matrix4x4f m_WorldToCamera;
};

class DepthPass : public ThreadSharedObject
{
public:
    DepthPass();

    void Prepare(Camera& camera, const dynamic_array<VisibleNode>& nodes, const ShaderReplaceData& replace,
                 bool noDynamicBatching);
    void Prepare(Camera& camera, const RenderObjectDataContainer& objects, const ShaderReplaceData& replace,
                 bool noDynamicBatching);
    void PrepareSubset(Orvel::Material* material, int materialIndex, const VisibleNode& node, float viewDepth,
                       const ShaderReplaceData& replace, RendererNodeIndexMap& nodeIndexOfRenderer);
    void PerformRendering(ShaderPassContext& context);

    RenderNodeQueue m_Nodes;
    ShaderPassContext m_Context;
    dynamic_array<RODataDepthPass> m_Records;
    JobFence m_Fence;
    Matrix4x4f m_WorldToCamera;
    bool m_NoDynamicBatching;
};

void ReplacementPassJob(void* pass);
void DepthPassJob(void* pass);

/// A replace record of shader and tag (-1 for an empty tag).
ShaderReplaceData MakeShaderReplaceData(Shader* shader, const std::string& tag);

void RenderSceneShaderReplacement(const dynamic_array<VisibleNode>& nodes, Shader* shader, const std::string& tag,
                                  ShaderPassContext& context);
void RenderSceneShaderReplacement(const dynamic_array<VisibleNode>& nodes, const ShaderReplaceData& replace,
                                  ShaderPassContext& context);
void RenderSceneShaderReplacement(const RenderObjectDataContainer& objects, const ShaderReplaceData& replace,
                                  ShaderPassContext& context);
void RenderSceneDepthPass(const dynamic_array<VisibleNode>& nodes, const ShaderReplaceData& replace,
                          bool noDynamicBatching, ShaderPassContext& context);
