#pragma once

// Test seam of the camera bindings: the stand-alone render that Render,
// RenderWithShader and RenderDontRestore start.

class Camera;
class Shader;

typedef void (*CameraStandaloneRenderFunction)(Camera& camera, unsigned flags, Shader* shader, const char* tag);
/// Replaces Camera::StandaloneRender for the render calls; null restores it.
void SetCameraStandaloneRenderForTests(CameraStandaloneRenderFunction function);
