#pragma once

// The registry of lens flares: one record per flare source (a lens flare
// component or a light with a flare), addressed by its index, and one
// visibility value per record for every camera that draws flares. Records are
// reused, never erased, so a handle stays valid while its owner holds it.
// Each time a camera draws its flares the manager fades its values (visible
// and unobstructed: in, else out; many records with costly casts in worker
// jobs) and then draws every visible flare's elements as camera-facing quads.

#include <map>
#include <vector>

#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Lighting/LightingCameraHooks.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Object;
namespace Orvel { class Material; class GameObject; }


struct FlareManagerUpdateData;
struct FlareManagerGeometryJob;

class FlareManager
{
public:
    struct FlareEntry
    {
        ColorRGBAf color;
        Vector3f position = Vector3f(0.0f, 0.0f, 0.0f); ///< directional: the direction the source faces
        int flare = 0;                                   ///< instance ID of the Flare asset
        unsigned int layerMask = 0xFFFFFFFFu;
        unsigned int ignoreLayers = 0xFFFFFFFFu;
        float brightness = 0.0f;
        float fadeSpeed = 3.0f;
        bool directional = false;
        bool used = true;
    };

    /// No material yet: it is made from "Hidden/Internal-Flare" when the flares
    /// are first drawn with that shader found.
    FlareManager();

    /// The first unused record (its visibility reset to 0 in every camera) or a new one.
    int AddFlare();
    /// Overwrites the record's fields in argument order; `used` and visibilities are kept.
    /// A handle that names no record is ignored (as by DeleteFlare).
    void UpdateFlare(int handle, Object* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, float fadeSpeed, unsigned int layerMask, unsigned int ignoreLayers);
    /// Marks the record unused; nothing else changes.
    void DeleteFlare(int handle);
    /// Registers the camera with one visibility 0 per record (a registered one is reset).
    void AddCamera(Camera& camera);
    /// Forgets the camera; an unknown one is left alone.
    void RemoveCamera(Camera& camera);

    /// Brings the current camera's visibility values up to date before returning:
    /// on this thread while that is quick, the rest in jobs of at most 10 records
    /// that the workers share; nothing for an unregistered camera.
    void Update();
    /// The job body: fades each of the job's records, then frees the data.
    static void UpdateFunction(FlareManagerUpdateData* data);
    /// Updates visibility, then draws every visible flare of the current camera as
    /// camera-space quads with the flare material (nothing, not even the update,
    /// while the script mapper finds no "Hidden/Internal-Flare").
    void RenderFlares();
    /// Writes the four vertices of each of the job's elements, then frees the data.
    static void RenderGeometryJob(FlareManagerGeometryJob* job);

    const std::vector<FlareEntry>& GetFlares() const { return m_Flares; }
    const std::map<Camera*, std::vector<float> >& GetCameras() const { return m_Cameras; }
    /// The material the flares are drawn with: the tests' own, else the one made
    /// from the shader (null before the shader was found).
    Orvel::Material* GetMaterial() const { return m_TestMaterial != nullptr ? m_TestMaterial : m_Material; }
    /// Tests draw with a material of their own (the manager lives for the
    /// process); null gives the look-up of the shader back.
    void SetMaterialForTests(Orvel::Material* material) { m_TestMaterial = material; }

private:
    /// The material to draw with: made from the script mapper's
    /// "Hidden/Internal-Flare" on the first call that finds it, and given the
    /// shader the mapper names now when that is another; null while it finds none.
    Orvel::Material* UpdateMaterial();

    /// Adds or removes the used record's index in the list of its kind.
    void ListUsedFlare(int index);
    void UnlistUsedFlare(int index);

    std::map<Camera*, std::vector<float> > m_Cameras;
    std::vector<FlareEntry> m_Flares;
    /// The indices of the used records, ascending, points and directional
    /// ones apart: the update walks these and tests neither flag.
    std::vector<int> m_UsedPoints;
    std::vector<int> m_UsedDirectional;
    Orvel::Material* m_Material;
    Orvel::Material* m_TestMaterial;
};

/// The data of one visibility job (label "TempJobAlloc"), freed by the job.
struct FlareManagerUpdateData
{
    enum { kMaxRecords = 10 };
    FlareManager::FlareEntry* entries[kMaxRecords];
    float* visibility[kMaxRecords];
    Vector3f viewportPositions[kMaxRecords];
    int count;
    float farClip;
    Vector3f cameraPosition;
};

/// The manager, created on first use (label "Renderer", alignment 16) and destroyed
/// at the run-time statics' clean-up.
FlareManager& GetFlareManager();

/// The data of one flare geometry job (label "TempJobAlloc"), freed by the job.
struct FlareManagerGeometryJob
{
    enum { kMaxElements = 64 };
    GeometryJobData header;
    Flare::FlareElement elements[kMaxElements];
    float brightness[kMaxElements];
    ColorRGBAf lightColor[kMaxElements];
    int textureLayout[kMaxElements];
    Vector3f viewPosition[kMaxElements];
    Vector2f halfTexel[kMaxElements];
    int elementCount;
    int quadCount;
};

/// A flare vertex: camera-space position, colour bytes, first texture coordinate.
struct FlareVertex
{
    Vector3f position;
    uint8_t color[4];
    Vector2f uv;
};
static_assert(sizeof(FlareVertex) == 24, "a flare vertex is 24 bytes");
