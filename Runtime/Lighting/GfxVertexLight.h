#pragma once

#include "Runtime/Lighting/LightTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"

/// A light as a fixed-function vertex light; also the source of the light colour
/// that the shaders get.
struct GfxVertexLight
{
    Vector4f position;      ///< spot and point: (world position, 1); directional: (forward, 0)
    Vector4f spotDirection; ///< spot: (forward, 0); others: (1, 0, 0, 0)
    ColorRGBAf color;       ///< colour × intensity, rgb linear in a linear project
    float range;
    float quadAtten;        ///< spot and point: 25 / range²; directional: 0
    float spotAngle;        ///< spot: degrees; others: -1
    LightType type;

    GfxVertexLight()
        : position(0.0f, 0.0f, 0.0f, 1.0f), spotDirection(0.0f, 0.0f, 1.0f, 1.0f), color(0.0f, 0.0f, 0.0f, 1.0f),
          range(0.0f), quadAtten(0.0f), spotAngle(0.0f), type(kLightDirectional)
    {
    }
};
