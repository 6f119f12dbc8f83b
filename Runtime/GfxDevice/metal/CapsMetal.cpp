/*
 * Fills the engine's capability table for Metal with fixed values; only the renderer name is read
 * from the device.
 */
#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// CreateMetalGfxDevice runs this before it constructs the device, so the constructor already finds
// the table filled. A null device leaves the renderer name empty and changes nothing else.
void GraphicsCaps::InitMetal(MTLDevice* device)
{
    printf_console("Initializing Metal device caps\n");
    rendererString = device != nullptr ? device->name().c_str() : "";
    vendorString = "Apple";
    vendorID = 0;
    rendererID = 0;
    versionString = "Metal";
    driverVersionString = "Metal";
    fixedFunctionString = "Metal";

    shaderCaps = 30;
    requiredShaderChannels = 134;
    videoMemoryMB = 1024.0f;
    maxVSyncCount = 1;
    maxAnisoLevel = 16;
    maxTexImageUnits = 16;
    maxTextureSize = maxRenderTextureSize = maxCubeMapSize = 16384;
    maxMRTs = 8;

    hasAnisoFilter = true;
    hasMixedBitDepthMRT = true;
    hasMultiSample = true;
    supportsRenderTextureMipMaps = true;
    has3DTexture = true;
    npotSupport = 2;
    npotRenderTextureSupport = 2;
    hasRenderToTexture = true;
    hasRenderToCubemap = true;
    hasStencil = true;
    hasNativeDepthTexture = true;
    hasNativeShadowMap = true;
    hasBlendSquare = true;
    hasSeparateAlphaBlend = true;
    hasBlendSub = true;
    hasBlendMinMax = true;
    hasSRGBReadWrite = true;
    useImmediateAttribSlots = true;
    // Both ends count, so the six entries 15 to 20 are set.
    for (int format = 15; format <= 20; ++format)
        supportsTextureFormat[format] = true;
    // Formats 7, 9 and 10 are in neither this list nor the next, so they keep the value they had
    // before the call.
    for (int format : {0, 1, 2, 3, 8, 11, 12, 13, 14, 15, 17, 18, 19})
        supportsRenderTextureFormat[format] = true;
    for (int format : {4, 5, 6, 16})
        supportsRenderTextureFormat[format] = false;
    disableSoftShadows = false;
    needsToSwizzleVertexColors = false;
}
