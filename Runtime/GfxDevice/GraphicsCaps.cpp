/*
 * Gives the hardware capability record its starting values and draws conclusions from it. The
 * constructors set defaults, a back end then overwrites what it knows, and only after that do
 * SharedCapsPostInitialize and CheckGPUSupported have real data to judge. The first stores its
 * verdict in two render loop flags, while the second changes nothing and returns a message that is
 * empty when the GPU passes. A static initialiser also hands the settings code a function that
 * reads one flag from the global record.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstring>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Settings/SettingsHooks.h"

GraphicsCaps gGraphicsCaps;

GraphicsCapsGLES::GraphicsCapsGLES()
{
    // Clearing raw bytes works because the struct holds only numbers, flags and plain pointers. A
    // member with its own constructor, such as a string, would be wiped after it was built.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

GraphicsCaps::GraphicsCaps()
{
    // Everything not named below starts zero or false; the strings and the
    // ES record construct themselves.
    char* first = reinterpret_cast<char*>(&vendorID);
    // The cleared range depends on declaration order: it runs from vendorID up to, but not
    // including, gles. Fields declared between them must stay plain data.
    char* end = reinterpret_cast<char*>(&gles);
    std::memset(first, 0, (size_t)(end - first));

    shaderCaps = 20;
    requiredShaderChannels = 1u << 2; // the colour channel
    vertexStreamLimit = 4;
    videoMemoryMB = 16.0f;
    maxAnisoLevel = 1;
    maxTexUnits = 8;
    maxVertexAttribs = 1;
    maxTexImageUnits = 1;
    maxTextureSize = 256;
    maxCubeMapSize = 64;
    maxRenderTextureSize = 128;
    maxMRTs = 1;
    hasHardwareReport = true;
    // Slots 0 to 21 start as supported and 22 to 61 as unsupported.
    for (int i = 0; i < kTextureFormatSlots; ++i)
        supportsTextureFormat[i] = i <= 21;
    supportsRenderTextureFormat[7] = true;
    supportsRenderTextureFormat[9] = true;
    std::memset(backEndBlock, 0xFF, sizeof(backEndBlock));
    hasClearStencil = true;
    hasShadowCollectorPass = true;
    hasImmediateQuads = true;
    hasTiledGPU = true;
    hasRawShadowDepthSampling = true;
    clearsPartialViewport = true;
    for (int i = 0; i < kRenderTextureFormatSlots; ++i)
        renderTextureSampleCountMask[i] = sRGBRenderTextureSampleCountMask[i] = 0xFFFFFFFFu;
    for (uint32_t& mask : depthSampleCountMask)
        mask = 0xFFFFFFFFu;
}

void GraphicsCaps::SharedCapsPostInitialize()
{
    SharedCapsPostInitialize(systeminfo::GetPhysicalMemoryMB());
}

void GraphicsCaps::SharedCapsPostInitialize(int physicalMemoryMB)
{
    enum { kRenderTextureFormatDepth = 1, kMinShaderCapsForDeferred = 30, kMinMemoryMB = 450, kMinDeferredMRTs = 4 };
    // One missing prerequisite turns both flags off, so a true value from an earlier run cannot
    // survive.
    if (shaderCaps < kMinShaderCapsForDeferred || !hasRenderToTexture ||
        !supportsRenderTextureFormat[kRenderTextureFormatDepth] || !hasStencilTarget || !hasStencilBinding)
    {
        hasPrePassRenderLoop = false;
        hasDeferredRenderLoop = false;
        return;
    }
    // Zero means the size is unknown and counts as enough: 0 and 450 pass, 449 does not.
    const bool enoughMemory = physicalMemoryMB >= kMinMemoryMB || physicalMemoryMB == 0;
    hasPrePassRenderLoop = enoughMemory;
    // With 512 MB and maxMRTs at 1, prepass is on and deferred stays off.
    hasDeferredRenderLoop = enoughMemory && maxMRTs >= kMinDeferredMRTs;
}

std::string GraphicsCaps::CheckGPUSupported() const
{
    // Without a device there is nothing to judge, and the empty result reads the same as
    // "supported".
    if (!IsGfxDevice())
        return std::string();
    return CheckGPUSupported(GetGfxDevice().GetRenderer());
}

std::string GraphicsCaps::CheckGPUSupported(int renderer) const
{
    const char* gpu = rendererString.c_str();
    if (renderer == kGfxRendererOpenGL)
    {
        if (glVersion < 20)
            return Format("OpenGL 2.0 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", gpu,
                          glVersion / 10, glVersion % 10);
        return std::string();
    }
    // Packs the version into one number, so 3.1 becomes 31 and compares directly with the limits
    // below.
    const int version = gles.majorVersion * 10 + gles.minorVersion;
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
    {
        const char* required = nullptr;
        if ((gles.esLevel == 3 || gles.esLevel == 4) && version < 31)
            required = "3.1";
        else if (gles.esLevel == 1 && version < 20)
            required = "2.0";
        else if (gles.esLevel == 2 && version == 0)
            return Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", gpu);
        else if (gles.esLevel == 2 && version < 30)
            required = "3.0";
        // An esLevel of 0 matches no case above, so it is accepted whatever the version.
        if (required == nullptr)
            return std::string();
        return Format("OpenGL ES %s is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", required,
                      gpu, gles.majorVersion, gles.minorVersion);
    }
    if (renderer == kGfxRendererOpenGLCore && version < 32)
        return Format("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", gpu,
                      gles.majorVersion, gles.minorVersion);
    return std::string();
}

// Only text is dropped; numbers and flags stay valid. A refusal message built afterwards would
// show an empty GPU name.
void GraphicsCaps::ClearMemory()
{
    // Swapping with empty strings gives the memory back, which clear() would keep.
    GraphicsCapsString().swap(rendererString);
    GraphicsCapsString().swap(vendorString);
    GraphicsCapsString().swap(fixedFunctionString);
    GraphicsCapsString().swap(versionString);
    GraphicsCapsString().swap(driverVersionString);
    GraphicsCapsString().swap(driverLibraryString);
}

void GraphicsCaps::CleanupGraphicsCapsMemory()
{
    gGraphicsCaps.ClearMemory();
}

namespace
{
bool HasSRGBReadWrite()
{
    return GetGraphicsCaps().hasSRGBReadWrite;
}

// The comma expression stores the function pointer first and then yields true. The record itself
// is read on each call, so values filled in later are seen.
[[maybe_unused]] const bool gSRGBHookInstalled = (gSettingsHooks.hasSRGBReadWrite = &HasSRGBReadWrite, true);
}
