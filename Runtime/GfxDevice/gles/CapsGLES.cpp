/*
 * Fills a GraphicsCaps from the GL context: it settles the device level, reads the driver's
 * strings and limits, then derives feature flags and a table of usable texture formats. InitCaps
 * runs these steps in a fixed order, because later steps read flags that earlier ones wrote into
 * the same caps object. Many features are decided alike, by a minimum desktop level, an ES level
 * or a listed extension, and Rules and CapsRules answer those questions.
 * InitRenderTextureFormatSupport is a second pass that relies on the results of the first and
 * creates small GL objects to test which formats can be rendered to.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/OSX/SystemVersion.h"
#include "Runtime/Core/Logging/DebugUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/TransformFeedbackSkinningGLES.h"

// Points into the GraphicsCaps last given to InitCaps and is null before that, so that object has
// to outlive the use of this pointer.
GraphicsCapsGLES* g_GraphicsCapsGLES = nullptr;

// The ranges do not overlap, so the order of the tests does not matter. Core33 falls in the Core32
// to Core40 range and gives 40, while ES 2 matches no test and gets the fallback of 30.
int gles::GetShaderTargetLevel(GfxDeviceLevelGL level)
{
    if (level >= kGfxLevelCore43 && level <= kGfxLevelCore45)
        return 50;
    if (level == kGfxLevelCore41 || level == kGfxLevelCore42)
        return 41;
    if (level >= kGfxLevelCore32 && level <= kGfxLevelCore40)
        return 40;
    if (level == kGfxLevelES31 || level == kGfxLevelES31AEP)
        return 50;
    if (level == kGfxLevelES3)
        return 40;
    return 30;
}

namespace
{
// Answers level and extension questions for one device level, held as a plain number: 1 to 4 are
// ES levels and 6 to 13 desktop ones, so within a family a newer level compares greater. 0 and 5
// belong to neither family.
struct Rules
{
    ApiGLES* api;
    int level;
    // Switches off only the extension fallback in Feature. Ext and Any ignore it, so code calling
    // those two has to test it separately where clamping matters.
    bool clamped;
    bool Desktop() const { return level >= 6 && level <= 13; }
    bool ES() const { return level >= 1 && level <= 4; }
    bool ES3() const { return level >= 2 && level <= 4; }
    bool ES31() const { return level >= 3 && level <= 4; }
    bool ES2() const { return level == 1; }
    // False on ES whatever number is asked for, so an ES level cannot satisfy a desktop minimum by
    // accident.
    bool AtLeast(int l) const { return Desktop() && level >= l; }
    bool Ext(const char* name) const { return api->QueryExtension(name); }
    /// Any of the blank-separated names is listed.
    bool Any(const char* names) const
    {
        // Walks the list blank by blank: for "A B" the first name ends at position 1, start
        // becomes 2 and "B" runs to the end. The last name pushes start past the size, which ends
        // the loop. An empty list asks nothing and gives false.
        std::string all(names);
        size_t start = 0;
        while (start < all.size())
        {
            size_t end = all.find(' ', start);
            if (end == std::string::npos)
                end = all.size();
            if (Ext(all.substr(start, end - start).c_str()))
                return true;
            start = end + 1;
        }
        return false;
    }
    /// "level L+; ES 3; ext ...": the extensions only count when not clamped.
    bool Feature(int minDesktop, bool es, const char* ext) const
    {
        // The level alone is enough here, so a feature that comes with the level stays on even
        // when clamped. With a minimum of 6 and a level of 7 the extension names are not looked
        // at.
        if (AtLeast(minDesktop) || es)
            return true;
        return !clamped && ext != nullptr && Any(ext);
    }
};
} // namespace

namespace
{
/// What the capability rules read: the level's and the extensions' rules (rx
/// with every extension rule off when the driver lists none).
struct CapsRules
{
    // Carries only the clamping asked for on the command line, while rx is also clamped when the
    // extension string was empty. Level and API pointer are the same in both.
    Rules r;
    Rules rx;
    // Tested before the lookup, so an empty extension string answers no to every name. Command
    // line clamping is not considered in Ext, which is why many rules below pair that call with a
    // test of rx.clamped.
    bool noExt;
    /// Any of the blank-separated extensions is listed.
    bool Ext(const char* names) const { return !noExt && r.Any(names); }
};

// The context's version, the device level it allows and the shader level.
void ReadVersionAndLevel(ApiGLES* api, GraphicsCaps* caps, GfxDeviceLevelGL& level)
{
    GraphicsCapsGLES& g = caps->gles;
    g_GraphicsCapsGLES = &g;

    // ES 2 has no GL_MAJOR_VERSION or GL_MINOR_VERSION query, so its version is written down
    // rather than asked for.
    if (level == kGfxLevelES2)
        g.majorVersion = 2, g.minorVersion = 0;
    else
    {
        g.majorVersion = api->QueryCap(GL_MAJOR_VERSION);
        g.minorVersion = api->QueryCap(GL_MINOR_VERSION);
    }
    if (level >= kGfxLevelCore32 && level <= kGfxLevelCore45)
    {
        // The highest desktop level the context version can carry: 4.1 gives 1 + 8 = 9, 3.3 gives
        // 7 and 3.2 gives 6. A 4.6 context gives 14, above the largest level, so nothing changes.
        // The requested level can be lowered here but not raised.
        int allowed = 13;
        if (g.majorVersion == 4)
            allowed = g.minorVersion + 8;
        else if (g.majorVersion == 3)
            allowed = g.minorVersion > 2 ? 7 : 6;
        if (allowed < level)
            level = (GfxDeviceLevelGL)allowed;
    }
    // Stored after the lowering. Since level is a reference, the caller and the rules built later
    // see the same final value.
    g.level = level;
    if (level >= 1 && level <= 4)
        g.esLevel = level;
    caps->shaderCaps = gles::GetShaderTargetLevel(level);
    // Neither GL core nor ES draws quads: immediate-mode quads go through the quad index buffer.
    caps->hasImmediateQuads = false;
}

// The driver's strings, the version string's parts and the vendor's flags,
// logged with the extension string, which is returned.
std::string ReadDriverStrings(ApiGLES* api, GraphicsCaps* caps)
{
    GraphicsCapsGLES& g = caps->gles;
    const char* vendor = api->GetDriverString(gl::kDriverQueryVendor);
    const char* renderer = api->GetDriverString(gl::kDriverQueryRenderer);
    const char* version = api->GetDriverString(gl::kDriverQueryVersion);
    caps->vendorString = vendor != nullptr ? vendor : "";
    caps->rendererString = renderer != nullptr ? renderer : "";
    caps->driverVersionString = version != nullptr ? version : "";
    caps->vendorID = 0;
    caps->rendererID = 0;
    caps->videoMemoryMB = 1024.0f;
    caps->maxVSyncCount = 4;
    caps->usesOpenGLTextureCoords = true;
    // Has to be set before this function returns, because InitCaps builds its rules from this flag
    // right afterwards.
    g.forceClamped = HasARGV(kArgForceClamped);

    // The version string: "OpenGL ES <n> <library>" on ES drivers.
    std::vector<std::string> parts;
    {
        std::string text = caps->driverVersionString.c_str();
        size_t start = 0;
        // Cuts at blanks into at most four parts, the fourth taking all that is left: "OpenGL ES
        // 3.2 Lib 1.0" becomes "OpenGL", "ES", "3.2" and "Lib 1.0". An empty string still yields
        // one empty part, since start equals the size on the first pass.
        while (start <= text.size() && parts.size() < 4)
        {
            size_t end = text.find(' ', start);
            if (end == std::string::npos || parts.size() == 3)
                end = text.size();
            parts.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    caps->fixedFunctionString = "n/a";
    if (parts.size() >= 3 && parts[0] == "OpenGL" && parts[1] == "ES")
    {
        // atoi stops at the dot, so "3.2" gives 3. Strings without the "OpenGL ES" prefix leave
        // esMajorVersion as it was.
        g.esMajorVersion = std::atoi(parts[2].c_str());
        if (parts.size() == 4)
            caps->fixedFunctionString = parts[3].c_str();
    }
    // A string that lacks the prefix gets it for display, so "4.1 X" is shown as "OpenGL 4.1 X",
    // while an ES string is left alone.
    const std::string shown = (!parts.empty() && parts[0] == "OpenGL") ? std::string(caps->driverVersionString.c_str())
                                                                          : "OpenGL " + std::string(caps->driverVersionString.c_str());
    caps->versionString = shown.c_str();

    const std::string rendererText = caps->rendererString.c_str();
    const std::string vendorText = caps->vendorString.c_str();
    auto has = [&](const char* what) { return rendererText.find(what) != std::string::npos; };
    // These are case-sensitive substring tests on the renderer string; only the NVIDIA flag looks
    // at the vendor string. Later steps use the flags to hold features back or choose another
    // path, so they must be set before the limits and features are read.
    g.isPowerVR = has("PowerVR");
    g.isMali = has("Mali");
    g.isAdreno = has("Adreno");
    g.isTegra = has("Tegra");
    g.isIntel = has("Intel");
    g.isAMD = has("AMD") || has("ATI");
    g.isVivante = has("Vivante");
    g.isNVIDIA = vendorText.find("NVIDIA") != std::string::npos;
    g.hasAdrenoQuirks = g.isAdreno;
    g.isPowerVROrMali = g.isPowerVR || g.isMali;
    g.isMobileGPU = g.isMali || g.isVivante || g.isPowerVR || g.isAdreno;

    printf_console("Renderer: %s\n", caps->rendererString.c_str());
    printf_console("Vendor:   %s\n", caps->vendorString.c_str());
    printf_console("Version:  %s\n", caps->versionString.c_str());
    printf_console("GLES:     %d\n", g.esMajorVersion);
    std::string extensions = api->GetExtensionString();
    // An empty string is logged as a failure but does not stop the setup: InitCaps carries on with
    // level rules alone.
    if (extensions.empty())
        printf_console("glGetString(GL_EXTENSIONS) - failure\n");
    else
        DebugTextLineByLine(extensions.c_str());
    return extensions;
}

// Texture units, sizes, anisotropy, render targets and vertex attributes.
void ReadLimits(ApiGLES* api, GraphicsCaps* caps, const CapsRules& q)
{
    GraphicsCapsGLES& g = caps->gles;
    const Rules& r = q.r;
    auto ext = [&](const char* names) { return q.Ext(names); };
    int units = api->QueryCap(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    // Capped at 32 whatever the driver reports, so 80 becomes 32 and 16 stays 16.
    units = units > 32 ? 32 : units;
    caps->maxTexUnits = caps->maxTexImageUnits = units;
    g.hasVertexTextures = api->QueryCap(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps->maxTextureSize = api->QueryCap(GL_MAX_TEXTURE_SIZE);
    caps->maxCubeMapSize = api->QueryCap(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps->maxRenderTextureSize = api->QueryCap(GL_MAX_RENDERBUFFER_SIZE);
    // The limit exists only with the extension, so it is queried only when that is listed and
    // clamping is not forced. Otherwise the level is 1, which also turns hasAnisoFilter off.
    caps->maxAnisoLevel = (!g.forceClamped && ext("GL_EXT_texture_filter_anisotropic WEBKIT_EXT_texture_filter_anisotropic"))
                              ? api->QueryCap(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT) : 1;
    caps->hasAnisoFilter = caps->maxAnisoLevel > 1;
    // ES 2 needs either the WebGL extension or both NV ones together: one brings the draw buffer
    // call, the other the additional colour attachments.
    g.hasDrawBuffers = r.ES3() || r.Desktop() || (r.ES2() && (ext("WEBGL_draw_buffers") || (ext("GL_NV_draw_buffers") && ext("GL_NV_fbo_color_attachments"))));
    if (g.hasDrawBuffers)
    {
        int mrt = api->QueryCap(GL_MAX_COLOR_ATTACHMENTS);
        // Held between 1 and 8, so a reported 0 still leaves one render target.
        caps->maxMRTs = mrt < 1 ? 1 : (mrt > 8 ? 8 : mrt);
    }
    else
        caps->maxMRTs = 1;
    int attributes = api->QueryCap(GL_MAX_VERTEX_ATTRIBS);
    g.maxAttributes = attributes > 11 ? 11 : attributes;
    caps->maxVertexAttribs = g.maxAttributes;
}

// What every GL device shares: shaders, instancing, multisampling, textures and targets.
void ReadSharedFeatures(ApiGLES* api, GraphicsCaps* caps, const CapsRules& q)
{
    GraphicsCapsGLES& g = caps->gles;
    const Rules& r = q.r;
    const Rules& rx = q.rx;
    const bool noExt = q.noExt;
    auto ext = [&](const char* names) { return q.Ext(names); };
    // Below the required level all three extensions must be present together. The random write
    // table further down and the storage buffer limits in ReadCoreFlags depend on this flag.
    caps->hasComputeShaders = r.AtLeast(11) || r.ES31() || (!noExt && r.Ext("GL_ARB_compute_shader") && r.Ext("GL_ARB_shader_image_load_store") && r.Ext("GL_ARB_shader_storage_buffer_object"));
    caps->hasInstancing = rx.Feature(6, r.ES3(), "GL_NV_draw_instanced GL_EXT_draw_instanced GL_ARB_draw_instanced");
    caps->hasMultiSample = r.ES3() || r.Desktop() || (!rx.clamped && ext("GL_EXT_multisampled_render_to_texture GL_IMG_multisampled_render_to_texture GL_ARB_framebuffer_object GL_APPLE_framebuffer_multisample"));
    g.hasMultisampleRenderToTexture = !rx.clamped && ext("GL_EXT_multisampled_render_to_texture GL_IMG_multisampled_render_to_texture");
    // The IMG extension has its own enum for this limit, so the query follows whether it is
    // listed. Without multisampling the count is 1 rather than 0.
    if (caps->hasMultiSample || g.hasMultisampleRenderToTexture)
        g.maxSamples = api->QueryCap(ext("GL_IMG_multisampled_render_to_texture") ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES);
    else
        g.maxSamples = 1;
    caps->has3DTexture = !r.ES2() || ext("GL_OES_texture_3D");
    // 2 means unrestricted use. Core ES 2 samples textures of such sizes only without mips and
    // with clamped wrapping, so without an extension it gets 1.
    caps->npotSupport = (r.Desktop() || r.ES3()) ? 2 : ((!rx.clamped && ext("GL_OES_texture_npot GL_ARB_texture_non_power_of_two")) ? 2 : 1);
    caps->hasMipLevelBias = r.Desktop();
    g.hasMipMaxLevel = !r.ES2() || ext("GL_APPLE_texture_max_level");
    caps->hasRenderToTexture = caps->hasRenderToCubemap = caps->hasStencil = true;
    caps->npotRenderTextureSupport = 2; // every level renders into textures of any size (without mips on ES 2)
    caps->hasRawShadowDepthSampling = true;
    caps->renderTargetsNeedNoFlip = true;
    caps->supportsRenderTextureMipMaps = true;
    caps->supportsRenderTo3DTexture = caps->has3DTexture && !r.ES2();
    g.hasPackedDepthStencil = r.ES3() || r.Desktop() || (r.ES2() && ext("GL_OES_packed_depth_stencil GL_EXT_packed_depth_stencil"));
    g.hasDepthTexture = !r.ES2() || ext("GL_OES_depth_texture GL_GOOGLE_depth_texture WEBGL_depth_texture GL_WEBGL_depth_texture GL_ARB_depth_texture");
    caps->hasNativeDepthTexture = g.hasDepthTexture;
    caps->hasNativeShadowMap = !r.ES2() || ext("GL_EXT_shadow_samplers");
    caps->sparseTextureSupport = (!rx.clamped && ext("GL_ARB_sparse_texture GL_EXT_sparse_texture")) ? 1 : 0;
    caps->hasBlendMinMax = !r.ES2() || ext("GL_EXT_blend_minmax");
    g.hasTimerQuery = rx.Feature(7, false, "GL_ARB_timer_query GL_NV_timer_query GL_EXT_disjoint_timer_query GL_INTEL_timer_query");
    caps->hasGPUSkinning = false;
    if (r.Desktop())
    {
        // Starts at 0, so a query that writes nothing reads as no stereo.
        GLint stereo = 0;
        api->glGetIntegerv(GL_STEREO, &stereo);
        g.hasStereo = stereo == 1;
    }
    // On ES 2 an Adreno renderer must also list the cube map depth extension; other ES 2 renderers
    // pass without it.
    g.hasRenderTargetStencil = r.ES3() || r.Desktop() || (r.ES2() && (!g.isAdreno || ext("GL_OES_depth_texture_cube_map")));
    caps->hasStencilTarget = g.hasRenderTargetStencil;
    // Combines three flags computed above in this function, so it has to stay below them.
    caps->hasStencilBinding = g.hasDepthTexture && g.hasRenderTargetStencil && g.hasPackedDepthStencil;
    g.hasHalfVertex = r.Desktop() || r.ES3() || ext("GL_OES_vertex_half_float");
    g.hasByteVertex = true; // every GL level reads GL_BYTE attributes
    g.hasAdvancedBlend = r.level == kGfxLevelES31AEP || (!rx.clamped && ext("GL_KHR_blend_equation_advanced GL_NV_blend_equation_advanced"));
    g.hasAdvancedBlendCoherent = !rx.clamped && ext("GL_KHR_blend_equation_advanced_coherent GL_NV_blend_equation_advanced_coherent");
    caps->hasRenderTargetHDR = false;
    // Cleared first, so without compute shaders no format stays enabled. With them the first list
    // applies to ES and desktop alike, and the second is added on desktop only.
    for (bool& f : g.randomWriteFormats)
        f = false;
    if (caps->hasComputeShaders)
    {
        for (int f : {0, 2, 11, 14, 17, 19})
            g.randomWriteFormats[f] = true;
        if (r.Desktop())
            for (int f : {8, 12, 13, 15, 16, 18})
                g.randomWriteFormats[f] = true;
    }
    // ES 2 reports its limit in four-component vectors and the other levels in single components,
    // so the ES 2 value is scaled to match: 128 vectors become 512 components.
    g.maxVertexUniforms = r.ES2() ? 4 * api->QueryCap(GL_MAX_VERTEX_UNIFORM_VECTORS) : api->QueryCap(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    g.defaultRenderTextureFormat = 0;
    if (r.ES())
    {
        // A framebuffer whose first three values are 5, 6 and 5 makes render texture format 4 the
        // default. Anything else, such as 8, 8 and 8, keeps the 0 set above.
        const ApiGLES::FramebufferInfo info = api->GetFramebufferInfo();
        if (info.values[0] == 5 && info.values[1] == 6 && info.values[2] == 5)
            g.defaultRenderTextureFormat = 4;
    }
}

// The GL device's own flags: sRGB, shader stages, buffers, framebuffers, queries and limits.
void ReadCoreFlags(ApiGLES* api, GraphicsCaps* caps, const CapsRules& q)
{
    GraphicsCapsGLES& g = caps->gles;
    const Rules& r = q.r;
    const Rules& rx = q.rx;
    auto ext = [&](const char* names) { return q.Ext(names); };
    g.hasSRGB = rx.Feature(6, r.ES3(), "GL_EXT_sRGB GL_EXT_texture_sRGB");
    caps->hasSRGBReadWrite = (r.Desktop() || r.ES3() || ext("GL_EXT_sRGB GL_ARB_framebuffer_sRGB")) && g.hasSRGB;
    g.hasSRGBDecode = !rx.clamped && ext("GL_EXT_texture_sRGB_decode");
    g.hasDXTSRGB = (r.Desktop() && !rx.clamped && ext("GL_EXT_texture_compression_s3tc WEBGL_compressed_texture_s3tc WEBKIT_WEBGL_compressed_texture_s3tc")) || ext("GL_NV_sRGB_formats");
    g.hasPVRTCSRGB = r.ES() && ext("GL_EXT_pvrtc_sRGB");
    g.hasES3Compatibility = r.Desktop() && ext("GL_ARB_ES3_compatibility");
    g.hasES31Compatibility = r.Desktop() && ext("GL_ARB_ES3_1_compatibility");
    g.hasGeometryShader = r.AtLeast(6) || r.level == 4 || (!rx.clamped && ext("GL_ARB_geometry_shader4 GL_OES_geometry_shader GL_EXT_geometry_shader"));
    g.hasTessellationShader = r.AtLeast(8) || r.level == 4 || (!rx.clamped && ext("GL_ARB_tessellation_shader GL_OES_tessellation_shader GL_EXT_tessellation_shader"));
    g.hasUniformBuffer = rx.Feature(6, r.ES3(), "GL_ARB_uniform_buffer_object");
    // Adreno renderers are kept off this path even though they may have uniform buffers.
    g.useUniformBufferBones = g.hasUniformBuffer && !g.isAdreno;
    g.hasBufferStorage = rx.Feature(12, false, "GL_ARB_buffer_storage GL_EXT_buffer_storage");
    g.hasDebugOutput = g.hasDebugKHR = g.dropClearNotice = false;
    g.hasDebugLabel = ext("GL_EXT_debug_label");
    // Blitting and separate read and draw bindings usually come together, and the NV route needs
    // both of its extensions. The Apple multisample extension brings the separate bindings but no
    // general blit, which is why the last branch sets the two flags apart.
    if (r.AtLeast(6) || r.ES3())
        g.hasBlitFramebuffer = g.hasReadDrawFramebuffer = true;
    else if (!rx.clamped && ext("GL_NV_framebuffer_blit") && ext("GL_NV_read_buffer"))
        g.hasBlitFramebuffer = g.hasReadDrawFramebuffer = true;
    else
    {
        g.hasBlitFramebuffer = !rx.clamped && ext("GL_ARB_framebuffer_blit");
        g.hasReadDrawFramebuffer = g.hasBlitFramebuffer || ext("GL_APPLE_framebuffer_multisample");
    }
    g.hasSRGBWriteControl = rx.Feature(6, false, "GL_EXT_sRGB_write_control GL_ARB_framebuffer_sRGB");
    g.hasMultisampleBlitScaled = !rx.clamped && ext("GL_EXT_framebuffer_multisample_blit_scaled");
    g.hasInvalidateFramebuffer = rx.Feature(11, r.ES3(), "GL_ARB_invalidate_subdata GL_EXT_discard_framebuffer");
    // Without ES 2 compatibility, desktop GL treats a framebuffer as incomplete when its draw
    // buffer names a missing colour attachment, so depth-only targets need the draw buffer set to
    // none. Intel and AMD renderers get this even when the extension is listed.
    g.requireDrawBufferNone = r.Desktop() && (!ext("GL_ARB_ES2_compatibility") || g.isIntel || g.isAMD);
    g.hasDepth24 = !r.ES2() || ext("GL_OES_depth24");
    // The system version test comes first and overrides the level: below 0x1091 the mode is 1 even
    // at level 13. After that level 6 gets 1, as texture swizzle became core only with 3.3, which
    // is level 7. ReadTextureFormats needs mode 2 for format 9 and any nonzero mode for format 14.
    if (GetSystemVersionBCD() < 0x1091)
        g.textureSwizzleMode = 1;
    else if (r.ES3() || r.AtLeast(7))
        g.textureSwizzleMode = 2;
    else if (r.level == 6)
        g.textureSwizzleMode = 1;
    else if (!rx.clamped && ext("GL_ARB_texture_swizzle GL_EXT_texture_swizzle"))
        g.textureSwizzleMode = 2;
    else if (!rx.clamped && ext("GL_APPLE_texture_format_BGRA8888 GL_EXT_texture_format_BGRA8888 GL_IMG_texture_format_BGRA8888"))
        g.textureSwizzleMode = 1;
    else
        g.textureSwizzleMode = 0;
    // On ES 2 the EXT extension alone is not enough: the driver must also offer a maximum mip
    // level or report an ES version above 2, such as "OpenGL ES 3.0" behind an ES 2 level.
    g.hasTextureStorage = r.AtLeast(10) || r.ES3() || (!rx.clamped && (ext("GL_ARB_texture_storage") ||
                          (ext("GL_EXT_texture_storage") && (!r.ES2() || ext("GL_APPLE_texture_max_level") || g.esMajorVersion > 2))));
    g.isNotDesktopLevel = !r.Desktop();
    g.hasHalfFloatLinear = !r.ES2() || ext("GL_OES_texture_half_float_linear GL_ARB_texture_float");
    g.hasFloatLinear = r.Desktop() || ext("GL_OES_texture_float_linear GL_ARB_texture_float");
    caps->halfRenderTextureFilterable = g.hasHalfFloatLinear;
    caps->floatRenderTextureFilterable = g.hasFloatLinear;
    caps->supportsDepthStencilTexture = g.hasDepthTexture && g.hasPackedDepthStencil;
    g.hasMultisampleTextures = rx.Feature(6, r.ES31(), "GL_ARB_texture_multisample");
    g.hasTextureBaseLevel = !r.ES2();
    g.isDesktopContext = r.Desktop() || HasARGV(kArgForceDesktopGLContext);
    // Runs after the argument test and wins over it: an NVIDIA driver at Core33 or lower, ES
    // levels included, ends up false even with the argument given.
    if (g.isNVIDIA && r.level <= kGfxLevelCore33)
        g.isDesktopContext = false;
    g.hasStencilTexturing = rx.Feature(11, r.ES31(), "GL_ARB_stencil_texturing");
    g.hasSamplerObjects = rx.Feature(7, r.ES3(), "GL_ARB_sampler_objects");
    g.hasInternalFormatQuery2 = rx.Feature(11, false, "GL_ARB_internalformat_query2");
    g.hasMapBuffer = r.Desktop() || (!rx.clamped && ext("GL_OES_mapbuffer GL_ARB_vertex_buffer_object"));
    g.hasMapBufferRange = g.hasMapBufferRange2 = rx.Feature(6, r.ES3(), "GL_EXT_map_buffer_range GL_ARB_map_buffer_range");
    g.hasCopyBuffer = rx.Feature(6, r.ES3(), "GL_ARB_copy_buffer");
    g.hasVertexArrayObject = (r.level == 3 || r.level == 4 || r.Desktop()) || ext("GL_ARB_vertex_array_object GL_OES_vertex_array_object");
    g.hasIndirectParameters = !rx.clamped && ext("GL_ARB_indirect_parameters");
    g.hasQueryBufferObject = rx.Feature(12, false, "GL_ARB_query_buffer_object GL_AMD_query_buffer_object");
    g.hasClearBufferObject = rx.Feature(12, false, "GL_ARB_clear_buffer_object");
    g.hasDrawIndirect = rx.Feature(8, r.ES31(), "GL_ARB_draw_indirect");
    g.hasMultiDrawIndirect = rx.Feature(11, false, "GL_EXT_multi_draw_indirect GL_ARB_multi_draw_indirect");
    g.hasDrawElementsBaseVertex = rx.Feature(6, false, "GL_EXT_draw_elements_base_vertex GL_OES_draw_elements_base_vertex GL_ARB_draw_elements_base_vertex");
    // Packs the version into one number for the comparison: 4.5 gives 45 and passes, 4.4 gives 44
    // and does not.
    g.useAMDBlitWorkaround = g.isAMD && g.majorVersion * 10 + g.minorVersion >= 45;
    g.hasHighpFragment = !r.ES2() || g.isTegra || g.isAdreno;
    g.hasShaderTextureLod = !r.ES2() || ext("GL_EXT_shader_texture_lod");
    g.bufferWriteFlag = g.framebufferFlag = true;
    g.isMaliBufferPath = g.isMali;
    g.isDesktopLevel = r.Desktop();
    // glClearDepthf belongs to every ES version but reached desktop GL with 4.1, which is level 9;
    // earlier desktop levels need the compatibility extension.
    g.hasClearDepthf = r.AtLeast(9) || r.ES() || (!rx.clamped && ext("GL_ARB_ES2_compatibility"));
    g.hasDisjointTimerQuery = !rx.clamped && ext("GL_EXT_disjoint_timer_query");
    g.hasDirectStateAccess = r.level == 13 || (!rx.clamped && ext("GL_ARB_direct_state_access"));
    g.hasNVDepthNonlinear = !rx.clamped && ext("GL_NV_depth_nonlinear");
    g.hasNVCoverageSample = !rx.clamped && ext("GL_NV_coverage_sample");
    g.hasSeamlessCubemap = r.Desktop();
    // The copy-write binding is not read by draws, so buffers can be filled through it without
    // disturbing vertex state. Where it does not exist the array buffer binding has to serve.
    g.memoryBufferTarget = (r.Desktop() || r.ES3() || ext("GL_ARB_copy_buffer")) ? gl::kCopyWriteBuffer : gl::kArrayBuffer;
    // These limits are valid enums only when the feature exists, so they are queried behind its
    // flag. The binding count is capped at 64: a driver reporting 84 gives 64.
    if (g.hasUniformBuffer)
    {
        g.maxUniformBlockSize = api->QueryCap(GL_MAX_UNIFORM_BLOCK_SIZE);
        const int bindings = api->QueryCap(GL_MAX_UNIFORM_BUFFER_BINDINGS);
        g.maxUniformBufferBindings = bindings > 64 ? 64 : bindings;
    }
    if (caps->hasComputeShaders)
    {
        const int ssbo = api->QueryCap(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS);
        const int atomic = api->QueryCap(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS);
        g.maxShaderStorageBufferBindings = ssbo > 24 ? 24 : ssbo;
        g.maxAtomicCounterBufferBindings = atomic > 8 ? 8 : atomic;
    }
    // The buffer limit can be queried only from 4.0, which is level 8, and is capped at 4 there.
    // Older desktop levels and ES 3 are given a single buffer, and ES 2 none. The bone count below
    // tests this value, so it must be settled first.
    if (r.ES2())
        g.maxTransformFeedbackBuffers = 0;
    else if (r.AtLeast(8))
    {
        const int tf = api->QueryCap(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS);
        g.maxTransformFeedbackBuffers = tf > 4 ? 4 : tf;
    }
    else
        g.maxTransformFeedbackBuffers = (r.Desktop() || r.ES3()) ? 1 : 0;
    // Skinning on the device (off here, as above) writes through transform
    // feedback; the bone count it takes is its bone storage's largest.
    caps->maxGPUSkinningBones = g.maxTransformFeedbackBuffers > 0 ? TransformFeedbackSkinning::MaxSupportedBoneCount(*caps) : 0;

    // Reset before appending, so running the setup again does not pile up keywords. Each level
    // family adds one, and its trailing blank is part of the text.
    g.shaderPlatformKeywordCount = 0;
    if (r.Desktop())
        g.shaderPlatformKeywords[g.shaderPlatformKeywordCount++] = "glcore ";
    else if (r.ES2())
        g.shaderPlatformKeywords[g.shaderPlatformKeywordCount++] = "gles ";
    else if (r.ES())
        g.shaderPlatformKeywords[g.shaderPlatformKeywordCount++] = "gles3 ";
}

// The texture formats the level and the extensions allow.
void ReadTextureFormats(GraphicsCaps* caps, const CapsRules& q)
{
    GraphicsCapsGLES& g = caps->gles;
    const Rules& r = q.r;
    const Rules& rx = q.rx;
    auto ext = [&](const char* names) { return q.Ext(names); };
    const bool rg = rx.Feature(6, r.ES3(), "GL_EXT_texture_rg GL_ARB_texture_rg");
    const bool fl = rx.Feature(6, r.ES3(), "GL_OES_texture_float GL_ARB_texture_float");
    const bool half = rx.Feature(6, r.ES3(), "GL_OES_texture_half_float GL_ARB_texture_float");
    // Desktop levels have 16-bit normalized formats in core, so only ES has to list the extension.
    const bool norm16 = r.ES() ? ext("GL_EXT_texture_norm16") : true;
    const bool pvrtc = !rx.clamped && ext("GL_IMG_texture_compression_pvrtc WEBGL_compressed_texture_pvrtc");
    const bool atc = !rx.clamped && ext("GL_AMD_compressed_ATC_texture GL_ATI_texture_compression_atitc WEBGL_compressed_texture_atc");
    const bool dxt = !rx.clamped && ext("GL_EXT_texture_compression_s3tc WEBGL_compressed_texture_s3tc WEBKIT_WEBGL_compressed_texture_s3tc");
    // Level 4 lifts the clamping test but not the need for the extension: it must be listed in
    // either case.
    const bool astc = (r.level == 4 || !rx.clamped) && ext("GL_KHR_texture_compression_astc_ldr WEBGL_compressed_texture_astc_ldr");
    // AMD renderers are refused before level or extension is considered, so format 34 and formats
    // 41 to 47 cannot be enabled through this flag there.
    const bool etc2 = !g.isAMD && (r.AtLeast(11) || r.ES3() || ext("GL_ARB_ES3_compatibility WEBGL_compressed_texture_es3"));
    // Indexed by texture format number. Entries not assigned below, such as 0, 1 and 13, keep the
    // value they had on entry.
    bool* t = caps->supportsTextureFormat;
    t[2] = t[5] = t[6] = false;
    t[7] = GetSystemVersionBCD() > 0x108F;
    t[8] = r.Desktop();
    // Reads the swizzle mode chosen in ReadCoreFlags, so this function has to run after it.
    t[9] = norm16 && g.textureSwizzleMode == 2;
    // The S3TC extension enables all three formats at once. Failing that, each can still be
    // enabled by an extension that covers it alone.
    t[10] = dxt || ext("GL_EXT_texture_compression_dxt1 GL_ANGLE_texture_compression_dxt1");
    t[11] = dxt || ext("GL_CHROMIUM_texture_compression_dxt3 GL_ANGLE_texture_compression_dxt3");
    t[12] = dxt || ext("GL_CHROMIUM_texture_compression_dxt5 GL_ANGLE_texture_compression_dxt5");
    t[14] = g.textureSwizzleMode != 0;
    t[15] = t[16] = rg && half;
    t[17] = half;
    t[18] = t[19] = rg && fl;
    t[20] = fl;
    for (int i = 30; i <= 33; ++i)
        t[i] = pvrtc;
    // ETC2 decoders also read ETC1 data, so ETC2 support is enough here and the ETC1 extensions
    // matter only without it.
    t[34] = etc2 || (!rx.clamped && ext("GL_OES_compressed_ETC1_RGB8_texture WEBGL_compressed_texture_etc1"));
    t[35] = t[36] = atc;
    for (int i = 41; i <= 47; ++i)
        t[i] = etc2;
    for (int i = 48; i <= 59; ++i)
        t[i] = astc;
    caps->hasS3TCCompression = dxt;
    g.hasDXT = dxt;
}
} // namespace

// Runs the whole setup and may lower level for the caller. The order is binding: the level and the
// forced clamping must be final before the rules copy them, ReadCoreFlags uses the compute and
// depth flags from ReadSharedFeatures, and ReadTextureFormats uses the swizzle mode from
// ReadCoreFlags.
void gles::InitCaps(ApiGLES* api, GraphicsCaps* caps, GfxDeviceLevelGL& level)
{
    ReadVersionAndLevel(api, caps, level);
    const std::string extensions = ReadDriverStrings(api, caps);
    GraphicsCapsGLES& g = caps->gles;
    Rules r{api, level, g.forceClamped};
    const bool noExt = extensions.empty();
    // With no extension string every extension rule is off.
    Rules rx = r;
    if (noExt)
        rx.clamped = true;
    // Copies both rule sets, so they must be complete by this point; a later change to r or rx
    // would not reach the functions below.
    const CapsRules q{r, rx, noExt};

    ReadLimits(api, caps, q);
    ReadSharedFeatures(api, caps, q);
    ReadCoreFlags(api, caps, q);
    ReadTextureFormats(caps, q);
}

namespace
{
// Finds out by trial whether a format can be rendered to: it attaches a 16 by 16 texture of that
// format to a temporary framebuffer and asks the driver whether the result is complete. Both
// objects are deleted again and the draw binding is restored, so the caller sees only the answer.
bool CheckRTFormatRenderable(ApiGLES* api, GraphicsCaps*, int format)
{
    const gl::TexFormat texFormat = api->translate->GetFormat((RenderTextureFormat)format, (TextureColorSpace)0);
    uint32_t texture = api->CreateTexture(kTexDim2D, texFormat, 1, 0, 16, 16, 1);
    uint32_t framebuffer = api->CreateFramebuffer();
    // Remembered before the temporary framebuffer is bound, because the attach call below works on
    // whatever is currently bound.
    const uint32_t previous = api->GetFramebufferBinding(gl::kDrawFramebuffer);
    api->BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
    api->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = api->CheckFramebuffer(framebuffer, false);
    // Restored before deletion: deleting a framebuffer that is still bound would make GL fall back
    // to framebuffer 0.
    api->BindFramebuffer(gl::kDrawFramebuffer, previous);
    api->DeleteFramebuffer(framebuffer, previous);
    api->DeleteTexture(texture);
    return complete;
}
} // namespace

// Must follow InitCaps, as it reads the level, clamping, depth texture and shadow map results
// stored there. It also needs a context that can create textures and framebuffers, because most
// formats are tried out with a probe.
void gles::InitRenderTextureFormatSupport(ApiGLES* api, GraphicsCaps* caps)
{
    const GraphicsCapsGLES& g = caps->gles;
    const bool noExt = api->GetExtensionString().empty();
    // Here one rule set is enough: an empty extension string is folded straight into the clamping
    // flag, so Feature then goes by level alone.
    Rules r{api, g.level, g.forceClamped || noExt};
    const bool rg = r.Feature(6, r.ES3(), "GL_EXT_texture_rg GL_ARB_texture_rg");
    const bool floatRT = r.Feature(6, r.ES3(), "GL_EXT_color_buffer_float GL_ARB_texture_float WEBGL_color_buffer_float");
    const bool halfRT = r.Feature(6, r.ES3(), "GL_EXT_color_buffer_half_float GL_ARB_texture_float");
    // Only ES 2 depends on the extension. It is asked through Ext, which ignores clamping, hence
    // the separate noExt test.
    const bool tenBit = r.ES2() ? (!noExt && r.Ext("GL_EXT_texture_type_2_10_10_10_REV")) : true;
    auto probe = [&](int format) { return CheckRTFormatRenderable(api, caps, format); };
    bool* t = caps->supportsRenderTextureFormat;
    t[0] = true;
    t[1] = g.hasDepthTexture;
    t[2] = halfRT && probe(2);
    // The short circuit matters: when the rule already says no, the probe is skipped and no
    // texture of an unsupported format is created. The same holds for the other paired conditions
    // below.
    t[3] = caps->hasNativeShadowMap;
    t[4] = probe(4);
    t[5] = probe(5);
    t[6] = probe(6);
    t[8] = tenBit && probe(8);
    t[10] = false;
    t[11] = floatRT && probe(11);
    t[12] = rg && floatRT && probe(12);
    t[14] = rg && floatRT && probe(14);
    t[13] = rg && halfRT && probe(13);
    t[15] = rg && halfRT && probe(15);
    // Follows the two-channel rule alone, without a probe, unlike formats 12 to 15.
    t[16] = rg;
    // On ES 2 the level test fails first, so these three are marked unsupported without creating
    // any GL object.
    for (int f = 17; f <= 19; ++f)
        t[f] = !r.ES2() && probe(f);
}
