#pragma once

// The camera half of a reflection probe capture: the hidden capture camera and
// the cube and quad renders through it. The lighting area's probes reach these
// through gReflectionProbeCaptureHooks (Runtime/Lighting/ReflectionProbeCaptureHooks.h),
// installed by CameraRender.cpp.

class Camera;
class ReflectionProbe;
class RenderTexture;

namespace ReflectionProbeCapture
{
/// A new hidden ("Reflection Probes Camera", hide flags 61), disabled camera on a game
/// object of its own; null when the camera component could not be made.
Camera* CreateCamera();
/// Renders the faces of faceMask around the probe into the cube target (nothing without a
/// target or the manager's camera); without a probe only the skybox, from the origin.
void RenderCube(ReflectionProbe* probe, RenderTexture* target, int faceMask, bool useOcclusionCulling);
/// Renders the plane of a quad probe orthographically into target (the face mask is not used).
void RenderQuad(ReflectionProbe& probe, RenderTexture* target, int faceMask, bool useOcclusionCulling);
}
