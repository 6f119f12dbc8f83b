#pragma once

// The records of every halo (Halo components and lights with a halo), each
// addressed by an integer handle, and their drawing: every camera draws all
// halos on its layers as camera-facing octagons in one draw call. The
// rendering area calls RenderRenderable as a camera renderable at queue 3000.

#include <vector>

#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Object;
struct ShaderPassContext;
struct HaloManagerGeometryJob;
namespace Orvel { class Material; }

class HaloManager
{
public:
    struct Halo
    {
        Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f viewPosition = Vector3f(0.0f, 0.0f, 0.0f); ///< written when drawn
        ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
        float size = 1.0f;
        int handle = 0;
        unsigned int layerMask = 1;
    };

    /// Appends a record; its handle is 1 for an empty list, else the last record's plus 1.
    int AddHalo();
    /// Sets position, colour, size and layer bit of the first record with handle; none: nothing.
    void UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, unsigned int layerMask,
                    Object* owner);
    /// Erases the first record with handle, keeping the others' order; none: nothing.
    void DeleteHalo(int handle, Object* owner);

    /// Draws the halos for the current camera; nothing without records, with a
    /// replacement shader, without the halo material or without a current camera.
    void RenderRenderable(bool replacementShader, ShaderPassContext& context);
    /// Writes the 21 vertices of each of the job's halos, then frees the data.
    static void RenderGeometryJob(HaloManagerGeometryJob* job);

    const std::vector<Halo>& GetHalos() const { return m_Halos; }

private:
    std::vector<Halo> m_Halos;
};

/// Creates the manager (label "Default", alignment 16) into s_Manager.
void InitializeHaloManager();
/// Releases it and clears s_Manager.
void CleanupHaloManager();
/// The manager; null outside InitializeHaloManager/CleanupHaloManager.
HaloManager* GetHaloManager();
/// Makes the halo material from "Hidden/Internal-Halo" once the shader is there.
void LoadHaloMaterial();
/// The halo material, or null.
Orvel::Material* GetHaloMaterial();
/// Tests draw with a material of their own.
void SetHaloMaterialForTests(Orvel::Material* material);

/// The data of one halo geometry job (label "TempJobAlloc"), freed by the job.
struct HaloManagerGeometryJob
{
    enum { kMaxHalos = 64, kVerticesPerHalo = 21 };
    GeometryJobData header;
    HaloManager::Halo halos[kMaxHalos];
    int count;
};

/// A halo vertex: camera-space position, colour bytes, first texture coordinate.
struct HaloVertex
{
    Vector3f position;
    uint8_t color[4];
    Vector2f uv;
};
static_assert(sizeof(HaloVertex) == 24, "a halo vertex is 24 bytes");
