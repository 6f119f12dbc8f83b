/*
 * Lets animation curves read and write blend-shape weights on a skinned mesh renderer.
 * GenerateBinding turns a curve's attribute text into a hash of the channel name, BindValue looks
 * that hash up in the renderer's mesh and stores the channel index in the bound curve, and the
 * float getter and setter then work from that index. Two further methods translate between
 * attribute text and serialized property paths. The one binding object is held in gBinding from
 * initialisation to clean-up.
 */
#include "Runtime/Meshes/BlendShapeAnimationBinding.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"

const char* const kBlendShapePrefix = "blendShape.";
const char* const kBlendShapeSerializedPropertyPath = "m_BlendShapeWeights.Array.data[";
BlendshapePropertyBinding* gBinding = nullptr;

namespace
{
const int kBlendShapeCustomType = 20;
const int kFloatValueType = 100002;

SkinnedMeshRenderer* Target(const BoundCurve& bind)
{
    return static_cast<SkinnedMeshRenderer*>(bind.targetObject);
}

/// The channel index that BindValue stored in the bound curve.
unsigned ChannelOf(const BoundCurve& bind)
{
    // targetPtr carries a plain number here, not an address, so it must not be dereferenced.
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(bind.targetPtr));
}
}

float BlendshapePropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    return Target(bind)->GetBlendShapeWeight(ChannelOf(bind));
}

void BlendshapePropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    Target(bind)->SetBlendShapeWeight(ChannelOf(bind), value);
}

// GenerateBinding refuses pptrCurve bindings, so there is nothing to set here.
void BlendshapePropertyBinding::SetPPtrValue(const BoundCurve&, int) const {}

int BlendshapePropertyBinding::GetPPtrValue(const BoundCurve&) const
{
    return 0;
}

bool BlendshapePropertyBinding::GenerateBinding(const char* attribute, bool pptrCurve, void* outputBinding) const
{
    const size_t prefix = std::strlen(kBlendShapePrefix);
    if (pptrCurve || attribute == nullptr || std::strncmp(attribute, kBlendShapePrefix, prefix) != 0)
        return false;
    // The hash reads the table, so the table must exist first. "blendShape.Smile" hashes just
    // "Smile", to match the nameHash that InitializeChannel stores.
    if (!kinetra::crc32_table::initialized)
        kinetra::crc32_table::init_table();
    *static_cast<uint32_t*>(outputBinding) = kinetra::processCRC32(attribute + prefix);
    return true;
}

int BlendshapePropertyBinding::BindValue(Object& target, const void* binding, BoundCurve& bound) const
{
    Mesh* mesh = static_cast<SkinnedMeshRenderer&>(target).GetMesh();
    if (mesh == nullptr)
        return -1;
    const int index = GetChannelIndex(mesh->GetBlendShapeData(), *static_cast<const uint32_t*>(binding));
    if (index < 0)
        return -1;
    // The index is fixed at bind time: if the mesh or its channel order changes later, the curve
    // keeps driving the old index until it is bound again.
    bound.targetPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(index));
    return kFloatValueType;
}

std::string BlendshapePropertyBinding::SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const
{
    const size_t prefix = std::strlen(kBlendShapeSerializedPropertyPath);
    if (path == nullptr || std::strncmp(path, kBlendShapeSerializedPropertyPath, prefix) != 0)
        return std::string();
    // Parsing stops at the closing bracket, so a path ending in data[3] gives 3.
    const long index = std::strtol(path + prefix, nullptr, 10);
    if (!target.IsDerivedFrom(ClassTraits_SkinnedMeshRenderer::kClassID))
        return std::string();
    Mesh* mesh = static_cast<SkinnedMeshRenderer&>(target).GetMesh();
    if (mesh == nullptr || index < 0 || (size_t)index >= mesh->GetBlendShapeData().channels.size())
        return std::string();
    return std::string(kBlendShapePrefix) + GetChannelName(mesh->GetBlendShapeData(), (int)index);
}

std::string BlendshapePropertyBinding::CurveAttributeToSerializedPath(const BoundCurve& bound) const
{
    return std::string(kBlendShapeSerializedPropertyPath) + std::to_string(ChannelOf(bound)) + "]";
}

void InitializeBlendShapeAnimationBindingInterface()
{
    // With no animation module, gBinding stays null and nothing is registered.
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr)
        return;
    gBinding = ORVEL_NEW(BlendshapePropertyBinding, kMemAnimation)();
    animation->RegisterIAnimationBinding(ClassTraits_SkinnedMeshRenderer::kClassID, kBlendShapeCustomType, gBinding);
}

void CleanupBlendShapeAnimationBindingInterface()
{
    ORVEL_DELETE(gBinding, kMemAnimation);
    gBinding = nullptr;
}
