#pragma once

// A mesh renderer for render-loop benchmarks that draws nothing and counts
// what the loop asks it to draw, one by one or batched.

#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/Renderers/BaseRenderer.h"

class CountingRenderer : public BaseRenderer
{
public:
    CountingRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override { ++draws; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns&) override { draws += (int)data.count; }
    bool AllowsBatching() const override { return true; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(); }
    void UpdateTransformInfo() override {}
    int draws = 0;
};
