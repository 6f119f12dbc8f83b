#pragma once

/// The kinds of light. Area lights are never rendered in real time.
enum LightType : int
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3
};

enum ShadowType : int
{
    kShadowNone = 0,
    kShadowHard = 1,
    kShadowSoft = 2
};

/// How the forward path ranks a light: important lights are always per pixel
/// (sort bias +1000), not-important ones never per pixel nor the main light (-1000).
enum LightRenderMode : int
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    kLightRenderModeNotImportant = 2
};

/// The lightmapping mode bits of a light (exactly one is set).
enum LightmappingMode : int
{
    kLightmappingRealtime = 1,
    kLightmappingMixed = 2,
    kLightmappingBaked = 4
};
