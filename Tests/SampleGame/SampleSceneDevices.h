#pragma once

// The sample's small scene (a lit ground, a lit cube, a lit sphere and an
// unlit ball in front of the cube, under a directional light) drawn through a
// real graphics device: the Metal device on the stand-in's rasteriser or the
// GL core device on Mesa's llvmpipe, each made by the player's own factory
// (the Metal one behind the shell's presentation surface). Each shader is the
// sample's, with GLSL and Metal sub-programs, so that each device loads its
// own programs; the frame goes through the device as the renderer drives it
// (matrices, the light's built-in values, pass set-up, mesh draws) and comes
// back through the device's own readback. The comparison test of the two
// devices and the benchmark of their frames draw it with this same code.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/TextureFormats/Image.h"

class Mesh;
class MetalStandInShell;
class Shader;
namespace Orvel
{
class Material;
}

namespace SampleScene
{
extern const ColorRGBAf kClearColor;
extern const ColorRGBAf kGroundColor;
extern const ColorRGBAf kCubeColor;
extern const ColorRGBAf kSphereColor;
extern const ColorRGBAf kBallColor;

/// How the frame is seen and lit.
struct SceneSetup
{
    const char* name;
    Vector3f cameraPosition;
    /// The point the camera looks at.
    Vector3f cameraTarget;
    /// The light's colour as the forward loop hands it to the programs (colour x intensity).
    ColorRGBAf lightColor;
    /// The direction towards the sun, as a directional light's _WorldSpaceLightPos0 gives it.
    Vector3f towardsSun;

    /// Turned about y, then pitched about x, so that the view's +z meets the target.
    Quaternionf CameraRotation() const;
    /// The camera's world-to-view matrix (the view looks down -z).
    Matrix4x4f View() const;
    /// 60 degrees high, near 0.3 and far 100, OpenGL's depth range.
    Matrix4x4f Projection(float aspect) const;
};

/// The unit vector pitchDegrees above the horizon, turned yawDegrees from +z towards +x.
Vector3f Direction(float pitchDegrees, float yawDegrees);

/// The sample's view first, then a low view from the side under a coloured light.
std::vector<SceneSetup> SceneSetups();

/// One drawn object: its mesh, whether it is lit, its colour and its placement.
struct SceneObject
{
    enum MeshKind { kGround, kCube, kSphere } mesh;
    bool lit;
    ColorRGBAf color;
    Vector3f position;
    float yawDegrees;
    float scale;

    Matrix4x4f World() const;
};

/// The ground, the cube, the sphere, and last the unlit ball.
std::vector<SceneObject> SceneObjects();

/// Where a frame is drawn: colour and depth surfaces of width x height.
struct FrameTarget
{
    RenderSurfaceHandle color;
    RenderSurfaceHandle depth;
    int width = 0;
    int height = 0;
};

/// The console lines and logged messages of a run, kept from the console.
struct SceneLog : GfxTestLogCapture
{
    /// Errors, assertions and exceptions logged, and the Metal device's and
    /// stand-in's complaints, one a line; empty for a clean run.
    std::string Problems() const;
};

/// One device of the player's factory with the scene's shaders, meshes and
/// materials on it, made at the first frame and kept for the next ones.
class DeviceScene
{
public:
    /// What the frame needs of the engine before any device starts: the
    /// object model, the shader system and script mapper, the pass context's
    /// names, and the gamma colour space.
    static void PrepareSystems();

    DeviceScene();
    ~DeviceScene();
    DeviceScene(const DeviceScene&) = delete;
    DeviceScene& operator=(const DeviceScene&) = delete;

    /// Makes renderer's device through the player's device factory, as the
    /// player's start-up makes it: the Metal one on the stand-in behind the
    /// shell's surface at the batch-mode size. False when it cannot start.
    bool Start(GfxDeviceRenderer renderer);
    /// Releases what the frames made on the device, then the device itself;
    /// gives the stand-in's validation errors of the run (0 on other devices).
    uint64_t Stop();
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }

    /// The device's back buffer, taken as width x height.
    FrameTarget BackBuffer(int width, int height) const;
    /// Off-screen colour (the default render-texture format) and 24-bit depth surfaces.
    FrameTarget CreateTarget(int width, int height) const;
    /// Destroys the surfaces of CreateTarget, the back buffer bound instead.
    void DestroyTarget(FrameTarget& target) const;

    /// Begins a frame and draws the scene into target: cleared, seen and lit
    /// as setup says. Gives the names of the shaders whose pass found no
    /// program on the device (empty when every object was drawn).
    std::string DrawFrame(const SceneSetup& setup, const FrameTarget& target);
    /// Reads the pixels of the rectangle (x from the left, y from the bottom)
    /// through the device: the frame's drawing is complete when it returns.
    bool Read(ImageReference& image, int x, int y, int width, int height);
    void EndFrame();
    /// Presents the back buffer.
    void Present();

private:
    Shader* SampleShader(bool lit);
    Mesh* SampleMesh(SceneObject::MeshKind kind);
    void MakeSceneAssets();

    GfxDeviceRenderer m_Renderer = kGfxRendererNull;
    bool m_OwnsTextureIdMap = false;
    std::unique_ptr<MetalStandInShell> m_Shell;
    std::unique_ptr<MTLAutoreleasePool> m_Pool;
    std::vector<std::unique_ptr<ShaderTests::ShaderObject> > m_Shaders;
    std::vector<Mesh*> m_Meshes;
    /// One per scene object, in the order of SceneObjects().
    std::vector<Orvel::Material*> m_Materials;
};
} // namespace SampleScene
