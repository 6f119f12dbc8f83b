#include "Runtime/Lighting/ReflectionProbeRendering.h"

#include "Runtime/Lighting/ReflectionProbes.h"

// The capture and the convolution are not built yet: a capture leaves the probe's texture as
// it was and filtering does nothing, so realtime probes move through their jobs and present
// what their textures hold.
void ProbeRenderer::Render(ReflectionProbe&, int, bool)
{
}

void ProbeRenderer::Convolve(bool, int, uint32_t, uint32_t, bool)
{
}

bool CubemapGPUBlend(Texture*, Texture*, float, RenderTexture* destination)
{
    if (destination == nullptr)
        return false;
    // Without the "Hidden/CubeBlend" shader nothing is drawn.
    return false;
}
