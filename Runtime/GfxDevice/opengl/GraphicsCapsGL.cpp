/*
 * Fills the capability record of the legacy OpenGL device from what the current context reports,
 * and carries its debug output and error logging. GL is reached through a small table of entry
 * points, either resolved from the driver or installed by a caller, and a missing entry reads as
 * zero, empty text or no error. InitGL resolves the table, reads strings and version, corrects a
 * misreported version, derives the features, and then lets the driver workarounds override them.
 * That order matters, because later steps test values set by earlier ones.
 */
#include "Runtime/GfxDevice/opengl/GraphicsCapsGL.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <vector>

#include "Platform/OSX/SystemVersion.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"

// GL enumerants of the compatibility profile and of extensions that the core
// header does not carry.
namespace
{
enum : unsigned
{
    kCapsGL_NoError = 0,
    kCapsGL_InvalidEnum = 0x0500,
    kCapsGL_InvalidValue = 0x0501,
    kCapsGL_InvalidOperation = 0x0502,
    kCapsGL_StackOverflow = 0x0503,
    kCapsGL_StackUnderflow = 0x0504,
    kCapsGL_OutOfMemory = 0x0505,
    kCapsGL_InvalidFramebufferOperation = 0x0506,
    kCapsGL_Stereo = 0x0C33,
    kCapsGL_MaxTextureSize = 0x0D33,
    kCapsGL_Vendor = 0x1F00,
    kCapsGL_Renderer = 0x1F01,
    kCapsGL_Version = 0x1F02,
    kCapsGL_Extensions = 0x1F03,
    kCapsGL_DontCare = 0x1100,
    kCapsGL_CompressedRGB_DXT1 = 0x83F0,
    kCapsGL_CompressedRGBA_DXT3 = 0x83F2,
    kCapsGL_CompressedRGBA_DXT5 = 0x83F3,
    kCapsGL_MaxTextureUnits = 0x84E2,
    kCapsGL_MaxTextureMaxAnisotropy = 0x84FF,
    kCapsGL_MaxCubeMapTextureSize = 0x851C,
    kCapsGL_NumCompressedTextureFormats = 0x86A2,
    kCapsGL_CompressedTextureFormats = 0x86A3,
    kCapsGL_MaxDrawBuffers = 0x8824,
    kCapsGL_QueryCounterBits = 0x8864,
    kCapsGL_MaxVertexAttribs = 0x8869,
    kCapsGL_MaxTextureCoords = 0x8871,
    kCapsGL_MaxTextureImageUnits = 0x8872,
    kCapsGL_TimeElapsed = 0x88BF,
    kCapsGL_MaxSamples = 0x8D57,
    kCapsGL_DebugOutputSynchronous = 0x8242,
    kCapsGL_DebugSourceAPI = 0x8246,
    kCapsGL_DebugSourceOther = 0x824B,
    kCapsGL_DebugTypeError = 0x824C,
    kCapsGL_DebugTypeOther = 0x8251,
    kCapsGL_DebugTypeMarker = 0x8268,
    kCapsGL_DebugTypePopGroup = 0x826A,
    kCapsGL_DebugSeverityHigh = 0x9146,
    kCapsGL_DebugSeverityLow = 0x9148,
    kCapsGL_DebugSeverityNotification = 0x826B,
};

// Ends with -1, which stops the search loop; further formats go before it.
const int kRequiredCompressedFormatsGL[] = {(int)kCapsGL_CompressedRGB_DXT1, (int)kCapsGL_CompressedRGBA_DXT3,
                                            (int)kCapsGL_CompressedRGBA_DXT5, -1};

// When set, this table takes precedence over the resolved one. The pointer is kept, not a copy, so
// the table must outlive its use.
const CapsEntriesGL* s_InstalledCapsEntriesGL = nullptr;

template <typename Function>
void ResolveCapsEntryGL(Function& entry, const char* name)
{
    entry = reinterpret_cast<Function>(gles::GetProcAddress(name));
}

// Value starts at 0, so a missing entry point, or a query GL rejects, reads as 0. Callers clamp or
// test for that where 0 would be unusable.
int GetIntegerCapsGL(unsigned name)
{
    int value = 0;
    const CapsEntriesGL& gl = GetCapsEntriesGL();
    if (gl.getIntegerv != nullptr)
        gl.getIntegerv(name, &value);
    return value;
}

// Gives "" instead of null, so callers can search, copy and print the result without a check.
const char* GetStringCapsGL(unsigned name)
{
    const CapsEntriesGL& gl = GetCapsEntriesGL();
    const unsigned char* text = gl.getString != nullptr ? gl.getString(name) : nullptr;
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

int ClampCapsGL(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// True only when the variable is set to "yes", in any letter case. It is read again on each call,
// by both the version correction and the bug detection.
bool DriverWorkaroundsDisabledGL()
{
    const char* value = std::getenv("ORVEL_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS");
    if (value == nullptr || StrICmp(value, "yes") != 0)
        return false;
    printf_console("GL: disabling graphics workarounds\n");
    return true;
}

// The renderer text has the same length and bytes as the name.
bool RendererIsExactlyGL(const GraphicsCapsString& renderer, const char* name)
{
    return renderer.size() == std::strlen(name) && std::memcmp(renderer.data(), name, renderer.size()) == 0;
}

// Case-sensitive, which the vendor tests in InitGL depend on.
bool TextContainsGL(const GraphicsCapsString& text, const char* part)
{
    return text.find(part) != GraphicsCapsString::npos;
}

// True only when all listed formats are among those the driver reports; a count of zero or less
// answers false.
bool HasRequiredCompressedFormatsGL()
{
    const int count = GetIntegerCapsGL(kCapsGL_NumCompressedTextureFormats);
    if (count <= 0)
        return false;
    // A few more entries than asked for, so that a driver writing past the
    // count it reported cannot reach other memory.
    std::vector<int> formats((size_t)count + 16, 0);
    const CapsEntriesGL& gl = GetCapsEntriesGL();
    if (gl.getIntegerv != nullptr)
        gl.getIntegerv(kCapsGL_CompressedTextureFormats, formats.data());
    // If the list could not be fetched the entries are still zero, so the first required format is
    // missed and the answer is false.
    for (const int* required = kRequiredCompressedFormatsGL; *required != -1; ++required)
    {
        bool found = false;
        for (int i = 0; i < count && !found; ++i)
            found = formats[(size_t)i] == *required;
        if (!found)
            return false;
    }
    return true;
}

// The source values are consecutive and index the table: 0x8249 is 3 past the first and gives
// "Third Party". Values outside the range give "".
const char* DebugSourceTextGL(unsigned source)
{
    static const char* const kTexts[] = {"OpenGL", "Windows", "Shader Compiler", "Third Party", "Application", "Other"};
    return source >= kCapsGL_DebugSourceAPI && source <= kCapsGL_DebugSourceOther ? kTexts[source - kCapsGL_DebugSourceAPI] : "";
}

// Two separate runs of values need two tables. 0x8250 is 4 past the first error type and gives
// "performance"; 0x8269 is 1 past the marker and gives "push group".
const char* DebugTypeTextGL(unsigned type)
{
    static const char* const kTexts[] = {"error", "deprecated behavior", "undefined behavior", "portability", "performance", "message"};
    static const char* const kGroupTexts[] = {"marker", "push group", "pop group"};
    if (type >= kCapsGL_DebugTypeError && type <= kCapsGL_DebugTypeOther)
        return kTexts[type - kCapsGL_DebugTypeError];
    if (type >= kCapsGL_DebugTypeMarker && type <= kCapsGL_DebugTypePopGroup)
        return kGroupTexts[type - kCapsGL_DebugTypeMarker];
    return "";
}

const char* DebugSeverityTextGL(unsigned severity)
{
    static const char* const kTexts[] = {"high", "medium", "low"};
    // The notification value lies outside the run from high to low, so it is tested before the
    // table lookup.
    if (severity == kCapsGL_DebugSeverityNotification)
        return "notification";
    return severity >= kCapsGL_DebugSeverityHigh && severity <= kCapsGL_DebugSeverityLow ? kTexts[severity - kCapsGL_DebugSeverityHigh] : "";
}
} // namespace

// Zeroes the whole object as raw bytes, so flags start false and numbers 0. Members must stay
// plain data: one with its own constructor, such as a string, would be overwritten after it was
// built.
GraphicsCapsGL::GraphicsCapsGL()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

namespace
{
CapsEntriesGL s_ResolvedCapsEntriesGL;
bool s_CapsEntriesResolvedGL = false;

// Looks each entry up again, replacing earlier pointers; those the driver lacks are tested for
// null where they are used. An installed table is not touched.
void ResolveCapsEntriesGL()
{
    CapsEntriesGL& resolved = s_ResolvedCapsEntriesGL;
    ResolveCapsEntryGL(resolved.getString, "glGetString");
    ResolveCapsEntryGL(resolved.getIntegerv, "glGetIntegerv");
    ResolveCapsEntryGL(resolved.getBooleanv, "glGetBooleanv");
    ResolveCapsEntryGL(resolved.getQueryiv, "glGetQueryiv");
    ResolveCapsEntryGL(resolved.getError, "glGetError");
    ResolveCapsEntryGL(resolved.enable, "glEnable");
    ResolveCapsEntryGL(resolved.debugMessageControlARB, "glDebugMessageControlARB");
    ResolveCapsEntryGL(resolved.debugMessageCallbackARB, "glDebugMessageCallbackARB");
    s_CapsEntriesResolvedGL = true;
}
} // namespace

// Resolves on first use, so a query made before InitGL also works if the driver can hand out entry
// points by then.
const CapsEntriesGL& GetCapsEntriesGL()
{
    if (s_InstalledCapsEntriesGL != nullptr)
        return *s_InstalledCapsEntriesGL;
    if (!s_CapsEntriesResolvedGL)
        ResolveCapsEntriesGL();
    return s_ResolvedCapsEntriesGL;
}

// Passing null returns to the entries resolved from the driver.
void SetCapsEntriesGL(const CapsEntriesGL* entries)
{
    s_InstalledCapsEntriesGL = entries;
}

// Searches the driver's extension text; when no text is available the answer is false.
bool QueryExtensionGL(const char* name)
{
    return std::strstr(GetStringCapsGL(kCapsGL_Extensions), name) != nullptr;
}

// Reads the leading number and one digit after the dot, and returns both as a two-digit number:
// "4.6.0" gives 4, 6 and 46, and "3.10" gives 3, 1 and 31. Null, or text that does not begin with
// a digit, gives 0. Comparisons elsewhere use this form, so glVersion > 13 means GL 1.4 or later.
int ParseVersionStringGL(const char* text, int& major, int& minor)
{
    major = 0;
    minor = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
    while (*p >= '0' && *p <= '9')
    {
        // No real version has three digits; larger numbers stay at 99.
        major = major * 10 + (*p - '0');
        if (major > 99)
            major = 99;
        ++p;
    }
    // A byte above 127 is neither '.' nor a digit, so it stops here too.
    if (*p == '.' && p[1] >= '0' && p[1] <= '9')
        minor = p[1] - '0';
    return major * 10 + minor % 10;
}

void GraphicsCaps::AdjustBuggyVersionGL(int& version, int& major, int& minor) const
{
    if (DriverWorkaroundsDisabledGL())
        return;
    if (vendorString.compare(0, 3, "SiS") != 0)
        return;
    const bool compatibleVGA = TextContainsGL(rendererString, "Compatible VGA") && version >= 20;
    const bool sis630 = !compatibleVGA && TextContainsGL(rendererString, "630/730") && version >= 20;
    if (compatibleVGA || sis630)
    {
        printf_console("GL: Wrong GL version reported, treating as GL 1.1\n");
        version = 11;
        major = 1;
        minor = 1;
    }
}

// Runs after the features are known, because it clears or lowers some of them. The flags it owns
// are reset first, so disabling the workarounds leaves them all false and the detected features
// unchanged.
void GraphicsCaps::DetectDriverBugsGL(int version)
{
    (void)version;
    buggyPackedDepthStencil = false;
    disableSoftShadows = false;
    gl.colorBufferForDepthOnlyTargets = false;
    gl.forceDepth24 = false;
    gl.nvidiaOSWorkaround = false;
    gl.deferredSlowPath = false;
    gl.amdGBufferWorkaround = false;
    gl.srgbOffForDepthResolve = false;
    gl.srgbWriteOnlySRGBTargets = false;

    if (DriverWorkaroundsDisabledGL())
        return;

    // The version is compared as a hexadecimal number, so 0x1072 sorts below 0x1080. An NVIDIA
    // system between those two loses timer queries and also gets nvidiaOSWorkaround.
    const int osVersion = GetSystemVersionBCD();
    if (gl.isNVIDIA && osVersion < 0x1080)
        gl.hasTimerQuery = false;
    if (RendererIsExactlyGL(rendererString, "NVIDIA GeForce 8600M GT OpenGL Engine"))
    {
        printf_console("GL: disabling mip map calculation on Render Textures due to memory leak on NVIDIA GeForce 8600 graphics drivers.\n");
        hasAutoMipMapGeneration = false;
    }
    // Overrides the size the driver reported, so it must follow the query in InitGL.
    if (RendererIsExactlyGL(rendererString, "NVIDIA GeForce GT 650M OpenGL Engine"))
        maxTextureSize = 4096;
    // Tests the extension flag InitGL has just read; the packed format stays marked as present,
    // and the two flags below steer deferred rendering to the slower path.
    if (gl.hasPackedDepthStencil && gl.isAMD)
    {
        printf_console("GL: buggy packed depth stencil; Deferred rendering will use slower rendering path\n");
        buggyPackedDepthStencil = true;
        gl.deferredSlowPath = true;
    }
    if (gl.isAMD)
        gl.amdGBufferWorkaround = true;
    gl.srgbOffForDepthResolve = true;
    gl.srgbWriteOnlySRGBTargets = true;
    if (osVersion >= 0x1072 && gl.isNVIDIA)
        gl.nvidiaOSWorkaround = true;
    gl.colorBufferForDepthOnlyTargets = true;
    // Here the packed format itself is withdrawn, unlike the AMD case above, along with soft
    // shadows and automatic mip maps.
    if (RendererIsExactlyGL(rendererString, "Intel GMA 950 OpenGL Engine"))
    {
        printf_console("GL: Disabling soft shadows because of GMA950 driver bugs\n");
        disableSoftShadows = true;
        printf_console("GL: disabling mip map calculation on Render Textures due to GMA950 driver bugs\n");
        hasAutoMipMapGeneration = false;
        gl.hasPackedDepthStencil = false;
        gl.deferredSlowPath = true;
    }
    printf_console("GL: Detected %.0f MB VRAM\n", videoMemoryMB);
    // A floor for the memory figure. InitGL sets 64 beforehand, so on that path the value passes
    // unchanged.
    if (videoMemoryMB < 32.0f)
    {
        printf_console("GL: VRAM amount suspiciously low (less than 32MB for fragment program card)\n");
        videoMemoryMB = 32.0f;
    }
}

// Needs a current context, as each value below comes from it. Calling it again for another context
// refreshes the entry points and the values assigned here.
void GraphicsCaps::InitGL()
{
    // A new context may hand out other entry points.
    ResolveCapsEntriesGL();
    // Driver strings and version.
    const char* versionText = GetStringCapsGL(kCapsGL_Version);
    driverVersionString = versionText;
    int major = 0, minor = 0;
    int version = ParseVersionStringGL(versionText, major, minor);
    rendererString = GetStringCapsGL(kCapsGL_Renderer);
    vendorString = GetStringCapsGL(kCapsGL_Vendor);
    gl.isNVIDIA = TextContainsGL(vendorString, "NVIDIA") || TextContainsGL(vendorString, "Nvidia");
    // Letter case matters: "NVIDIA Corporation" has "ati" only in lower case and so does not match
    // "ATI". A test ignoring case would mark it as AMD too.
    gl.isAMD = TextContainsGL(vendorString, "ATI") || TextContainsGL(vendorString, "Advanced Micro Devices") ||
               TextContainsGL(vendorString, "X.Org R300 Project");
    // Must come before glVersion is stored, since the feature tests below compare against the
    // corrected number.
    AdjustBuggyVersionGL(version, major, minor);
    glVersion = version;
    // Holds the corrected version with the driver's own text in brackets, for example "OpenGL 1.1
    // [...]"; snprintf cuts a text too long for the buffer.
    char deviceVersion[200];
    std::snprintf(deviceVersion, sizeof(deviceVersion), "OpenGL %d.%d [%s]", major, minor, versionText);
    versionString = deviceVersion;

    // No I/O registry and no renderer list here: IDs unknown, video memory the
    // value for an unknown amount.
    vendorID = 0;
    rendererID = 0;
    videoMemoryMB = 64.0f;

    driverLibraryString = "n/a";
    printf_console("OpenGL:\n");
    printf_console("    Version:  %s\n", versionString.c_str());
    printf_console("    Renderer: %s\n", rendererString.c_str());
    printf_console("    Vendor:   %s\n", vendorString.c_str());
    driverLibraryString = versionText;
    printf_console("    VRAM:     %.0f MB\n", videoMemoryMB);
    printf_console("    Extensions: %s\n", GetStringCapsGL(kCapsGL_Extensions));

    gl.usesGLClipDepth = true;
    usesOpenGLTextureCoords = true;
    gl.needsScreenBlitMaterial = true;
    maxVSyncCount = 4;
    gl.hasHalfFloatVertex = QueryExtensionGL("GL_ARB_half_float_vertex");
    needsToSwizzleVertexColors = false;
    requiredShaderChannels = 130;
    hasNativeQuad = true;
    gl.hasSeamlessCubemap = QueryExtensionGL("GL_ARB_seamless_cube_map");
    maxTextureSize = GetIntegerCapsGL(kCapsGL_MaxTextureSize);
    maxCubeMapSize = GetIntegerCapsGL(kCapsGL_MaxCubeMapTextureSize);
    maxRenderTextureSize = maxTextureSize;
    hasBlendSquare = QueryExtensionGL("GL_NV_blend_square");
    hasSeparateAlphaBlend = QueryExtensionGL("GL_EXT_blend_func_separate");
    // A separate equation is required only where separate blend factors exist. Without
    // GL_EXT_blend_func_separate this is true at once; with it, subtract and min/max also need
    // GL_EXT_blend_equation_separate.
    const bool equationSeparate = !hasSeparateAlphaBlend || QueryExtensionGL("GL_EXT_blend_equation_separate");
    hasBlendSub = QueryExtensionGL("GL_EXT_blend_subtract") && equationSeparate;
    hasBlendMinMax = QueryExtensionGL("GL_EXT_blend_minmax") && equationSeparate;
    // The limits are forced into the ranges given here: 192 reported image units become 32, and a
    // failed query for texture units, read as 0, becomes 1.
    maxVertexAttribs = ClampCapsGL(GetIntegerCapsGL(kCapsGL_MaxVertexAttribs), 0, 16);
    maxTexUnits = ClampCapsGL(GetIntegerCapsGL(kCapsGL_MaxTextureUnits), 1, 32);
    maxTexImageUnits = ClampCapsGL(GetIntegerCapsGL(kCapsGL_MaxTextureImageUnits), 0, 32);
    gl.maxTexCoords = ClampCapsGL(GetIntegerCapsGL(kCapsGL_MaxTextureCoords), 0, 8);
    hasAnisoFilter = QueryExtensionGL("GL_EXT_texture_filter_anisotropic");
    // A level of 1 stands for no anisotropy, so the limit is queried only when the extension
    // exists.
    maxAnisoLevel = hasAnisoFilter ? GetIntegerCapsGL(kCapsGL_MaxTextureMaxAnisotropy) : 1;
    hasMipLevelBias = glVersion > 13;
    // The extension alone is not enough: the driver must also list the DXT formats. The list is
    // fetched only when the extension is present.
    hasS3TCCompression = QueryExtensionGL("GL_EXT_texture_compression_s3tc") && HasRequiredCompressedFormatsGL();
    gl.hasMapBufferRange = QueryExtensionGL("GL_ARB_map_buffer_range");
    gl.hasInvalidateSubdata = QueryExtensionGL("GL_ARB_invalidate_subdata");
    gl.hasFlushBufferRangeApple = QueryExtensionGL("GL_APPLE_flush_buffer_range");
    gl.hasAppleFence = QueryExtensionGL("GL_APPLE_fence");
    has3DTexture = QueryExtensionGL("GL_EXT_texture3D") || glVersion > 11;
    npotSupport = QueryExtensionGL("GL_ARB_texture_non_power_of_two") ? 2 : 0;
    npotRenderTextureSupport = npotSupport;
    gl.hasTimerQuery = false;
    // The extension or GL 3.3 only makes the query legal; a driver may still report a counter of 0
    // bits. At least 30 bits are asked for, which in nanoseconds covers about 1.07 seconds before
    // wrapping.
    if (QueryExtensionGL("GL_EXT_timer_query") || QueryExtensionGL("GL_ARB_timer_query") || glVersion > 32)
    {
        int bits = 0;
        const CapsEntriesGL& entries = GetCapsEntriesGL();
        if (entries.getQueryiv != nullptr)
            entries.getQueryiv(kCapsGL_TimeElapsed, kCapsGL_QueryCounterBits, &bits);
        gl.hasTimerQuery = bits > 29;
    }
    hasMultiSample = QueryExtensionGL("GL_ARB_multisample") && QueryExtensionGL("GL_EXT_framebuffer_multisample");
    // One sample means no multisampling; the limit is read only when both extensions are there.
    glMaxSamples = hasMultiSample ? GetIntegerCapsGL(kCapsGL_MaxSamples) : 1;
    hasSRGBReadWrite = QueryExtensionGL("GL_EXT_texture_sRGB") && QueryExtensionGL("GL_EXT_framebuffer_sRGB");
    hasRenderToTexture = QueryExtensionGL("GL_EXT_framebuffer_object");
    hasRenderToCubemap = hasRenderToTexture;
    gl.hasPackedDepthStencil = QueryExtensionGL("GL_EXT_packed_depth_stencil");
    maxMRTs = 1;
    if (QueryExtensionGL("GL_ARB_draw_buffers"))
    {
        const int drawBuffers = GetIntegerCapsGL(kCapsGL_MaxDrawBuffers);
        // A failed or zero answer still leaves one render target, and large answers stop at 8.
        maxMRTs = drawBuffers <= 0 ? 1 : ClampCapsGL(drawBuffers, 1, 8);
    }
    hasMixedBitDepthMRT = true;
    hasStencil = true;
    // Render targets take a stencil attachment and bind it beside depth here:
    // the shared derivation of the pre-pass and deferred paths asks for both.
    hasStencilTarget = true;
    hasStencilBinding = true;
    gl.hasTwoSidedStencil = true;
    hasNativeDepthTexture = true;
    gl.supportsCameraDepthTexture = true;
    gl.drawImmediateOption = true;

    const bool floatTextures = glVersion > 29 || QueryExtensionGL("GL_ARB_texture_float");
    const bool rgTextures = QueryExtensionGL("GL_ARB_texture_rg");
    // Everything starts as supported, and the lines after the loop then narrow single formats, so
    // they have to stay behind it.
    for (int format = 0; format <= 21; ++format)
        supportsTextureFormat[format] = true;
    // These depend on float textures alone; the formats in the two lines below need two-channel
    // texture support as well.
    supportsTextureFormat[6] = supportsTextureFormat[17] = supportsTextureFormat[20] = floatTextures;
    supportsTextureFormat[15] = supportsTextureFormat[16] = floatTextures && rgTextures;
    supportsTextureFormat[18] = supportsTextureFormat[19] = floatTextures && rgTextures;

    const bool rt = hasRenderToTexture;
    // Half and full float targets are decided separately, as each needs its own extension on top
    // of float textures.
    const bool halfRT = floatTextures && QueryExtensionGL("GL_ARB_half_float_pixel");
    const bool floatRT = floatTextures && (QueryExtensionGL("GL_ARB_color_buffer_float") || QueryExtensionGL("GL_APPLE_float_pixels"));
    const bool depthTexture = QueryExtensionGL("GL_ARB_depth_texture");
    bool* rtFormats = supportsRenderTextureFormat;
    rtFormats[0] = rt;
    // These two follow the depth texture extension alone, not framebuffer objects.
    rtFormats[1] = rtFormats[3] = depthTexture;
    rtFormats[2] = rt && halfRT;
    rtFormats[4] = rtFormats[5] = rtFormats[6] = rtFormats[7] = rt;
    rtFormats[8] = true;
    rtFormats[10] = false;
    rtFormats[11] = rt && floatRT;
    rtFormats[12] = rtFormats[14] = rt && rgTextures && floatRT;
    rtFormats[13] = rtFormats[15] = rt && rgTextures && halfRT;
    rtFormats[16] = rt && rgTextures;

    hasNativeShadowMap = depthTexture;
    gl.hasShadowMapSupport = depthTexture;
    glHasFramebufferBlit = QueryExtensionGL("GL_EXT_framebuffer_blit");
    // Leaves uniform caching on, so GlslGpuProgram and GLSetShaderMatrixConstant skip values that
    // have not changed.
    gl.disableUniformCache = false;
    // Core since GL 1.4, an extension before. It must be set ahead of the bug detection, which may
    // clear it.
    hasAutoMipMapGeneration = glVersion > 13 || QueryExtensionGL("GL_SGIS_generate_mipmap");
    sparseTextureSupport = QueryExtensionGL("GL_ARB_texture_storage") && QueryExtensionGL("GL_ARB_sparse_texture") &&
                                   QueryExtensionGL("GL_ARB_internalformat_query")
                               ? 1
                               : 0;

    // Comes after the features it may withdraw and before supportsRenderTextureMipMaps copies one
    // of them.
    DetectDriverBugsGL(version);
    // Render textures read this capability as supportsRenderTextureMipMaps,
    // after the driver workarounds above may have cleared it. Without it every
    // mip-mapped render texture (a tree imposter atlas, a reflection probe)
    // would get its first level only on this device.
    supportsRenderTextureMipMaps = hasAutoMipMapGeneration;

    // GL 2.0 or later gives 30, anything below gives 20.
    shaderCaps = glVersion > 19 ? 30 : 20;
    unsigned char stereo = 0;
    const CapsEntriesGL& entries = GetCapsEntriesGL();
    if (entries.getBooleanv != nullptr)
        entries.getBooleanv(kCapsGL_Stereo, &stereo);
    // Only raises the flag; a context without stereo leaves the earlier value, which the
    // constructor sets to false.
    if (stereo)
        gl.hasStereoscopic = true;
}

// Does nothing without GL_ARB_debug_output. Otherwise it enables messages of every source, type
// and severity and routes them to DebugOutputGL.
void initDebugOutputGL()
{
    if (!QueryExtensionGL("GL_ARB_debug_output"))
        return;
    const CapsEntriesGL& gl = GetCapsEntriesGL();
    if (gl.enable != nullptr)
        gl.enable(kCapsGL_DebugOutputSynchronous);
    if (gl.debugMessageControlARB != nullptr)
        gl.debugMessageControlARB(kCapsGL_DontCare, kCapsGL_DontCare, kCapsGL_DontCare, 0, nullptr, 1);
    if (gl.debugMessageCallbackARB != nullptr)
        gl.debugMessageCallbackARB(&DebugOutputGL, nullptr);
}

// Called by the driver. The message length is ignored because the text is printed as a terminated
// string; unknown codes print as empty text and a null message does too.
void DebugOutputGL(unsigned source, unsigned type, unsigned id, unsigned severity, int, const char* message, const void*)
{
    printf_console("GLDebug: %s: %s(%s) %d: %s\n", DebugSourceTextGL(source), DebugTypeTextGL(type),
                   DebugSeverityTextGL(severity), (int)id, message != nullptr ? message : "");
}

// Reads a single error, and glGetError clears what it returns, so a later check does not see it
// again. Without the entry point nothing is logged.
void CheckErrorGL(const char* prefix, const char* file, int line)
{
    const CapsEntriesGL& gl = GetCapsEntriesGL();
    const unsigned error = gl.getError != nullptr ? gl.getError() : kCapsGL_NoError;
    if (error == kCapsGL_NoError)
        return;
    char name[64];
    switch (error)
    {
        case kCapsGL_InvalidEnum: std::snprintf(name, sizeof(name), "invalid enum"); break;
        case kCapsGL_InvalidValue: std::snprintf(name, sizeof(name), "invalid value"); break;
        case kCapsGL_InvalidOperation: std::snprintf(name, sizeof(name), "invalid operation"); break;
        case kCapsGL_StackOverflow: std::snprintf(name, sizeof(name), "stack overflow"); break;
        case kCapsGL_StackUnderflow: std::snprintf(name, sizeof(name), "stack underflow"); break;
        case kCapsGL_OutOfMemory: std::snprintf(name, sizeof(name), "out of memory"); break;
        case kCapsGL_InvalidFramebufferOperation: std::snprintf(name, sizeof(name), "invalid framebuffer operation"); break;
        default: std::snprintf(name, sizeof(name), "unknown error 0x%x", error); break;
    }
    // A prefix "Blit" gives "Blit: invalid enum"; a null or empty prefix leaves the error name
    // alone. The caller's file and line go into the log instead of this function's own.
    std::string message = prefix != nullptr && prefix[0] != '\0' ? std::string(prefix) + ": " + name : std::string(name);
    DebugStringToFile(message.c_str(), 0, file, line, 2);
}
