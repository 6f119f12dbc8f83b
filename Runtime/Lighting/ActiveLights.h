#pragma once

// Choosing the lights that take part in a frame. So far: the validity test of a
// light and the brightest directional light (the render settings' sun).

class Light;
class SharedLightData;

/// A spot light needs range and spot angle of at least 0.001, a point light a range
/// of at least 1e-8; other types are valid.
bool IsLightValidToRender(const Light& light);
/// (0.3 r + 0.59 g + 0.11 b) × intensity, from the authored colour.
float GetLightLuminance(const SharedLightData& data);
/// The brightest directional light of the light manager's list (score × 16 with
/// shadows, not-important lights never, the first of equals wins); with
/// onlyRenderable, only lights that could be rendered (not area, not baked-only,
/// culling mask not 0, intensity at least 0.001, valid). Null when none.
Light* FindBrightestDirectionalLight(bool onlyRenderable);
