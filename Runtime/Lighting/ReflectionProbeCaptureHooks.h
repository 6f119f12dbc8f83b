#pragma once

// A reflection probe capture renders the scene through a hidden camera, and
// cameras are the rendering area's: these hooks are its half of a capture.
// Installed before main by Runtime/Rendering/CameraRender.cpp; without them no
// capture camera is made and a capture draws nothing.

class Camera;
class ReflectionProbe;
class RenderTexture;

struct ReflectionProbeCaptureHooks
{
    /// Makes the hidden, disabled camera that captures render through (null: none).
    Camera* (*createCamera)();
    /// The cube capture of ProbeRenderer::RenderCube.
    void (*renderCube)(ReflectionProbe* probe, RenderTexture* target, int faceMask, bool useOcclusionCulling);
    /// The quad capture of ProbeRenderer::RenderQuad.
    void (*renderQuad)(ReflectionProbe& probe, RenderTexture* target, int faceMask, bool useOcclusionCulling);
};
extern ReflectionProbeCaptureHooks gReflectionProbeCaptureHooks;
