#pragma once

// The registry of lens flares: one record per flare source (a lens flare
// component or a light with a flare), addressed by its index, and one
// visibility value per record for every camera that draws flares. Records are
// reused, never erased, so a handle stays valid while its owner holds it.
// Visibility updates and drawing come with the lens flare components; this is
// the record half that lights use.

#include <map>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Object;
namespace Orvel { class Material; }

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

    /// Looks up "Hidden/Internal-Flare" for the material (null without the shader).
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

    const std::vector<FlareEntry>& GetFlares() const { return m_Flares; }
    const std::map<Camera*, std::vector<float> >& GetCameras() const { return m_Cameras; }
    Orvel::Material* GetMaterial() const { return m_Material; }

private:
    std::map<Camera*, std::vector<float> > m_Cameras;
    std::vector<FlareEntry> m_Flares;
    Orvel::Material* m_Material;
};

/// The manager, created on first use (label "Renderer", alignment 16) and destroyed
/// at the run-time statics' clean-up.
FlareManager& GetFlareManager();
