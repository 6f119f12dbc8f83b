/*
 * Keeps a CPU-side record of the GL pipeline state and sends GL only what differs from it. Blend,
 * depth, stencil and raster descriptions are interned in caches inside DeviceStateGLES, so equal
 * descriptions share one object and a change is detected by comparing pointers. The Set functions
 * pick the state to use, compare it with the record, update the record and issue the calls.
 * InitCommonState has to run first, with the api pointer already set, because it creates the
 * shared states the Set functions fall back on. Memory barriers are collected against a running
 * counter and issued together by DoMemoryBarriers.
 */
#include "Runtime/GfxDevice/gles/DeviceStateGLES.h"

#include <cmath>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/FramebufferGLES.h"

DeviceStateGLES* g_DeviceStateGLES = nullptr;

namespace
{
bool IsMinMax(int op) { return op == 3 || op == 4; }
bool IsAdvanced(int op) { return op >= 21 && op <= 35; }

// With an add equation, factors one and zero pass the source through unchanged, which is the same
// as blending being disabled. ApplyBlendState relies on this to switch blending off.
bool IsOpaque(const GfxBlendState& s)
{
    return s.srcBlend == kBlendOne && s.dstBlend == kBlendZero && s.srcBlendAlpha == kBlendOne && s.dstBlendAlpha == kBlendZero;
}

// insert leaves an equal element in place and returns it, so equal descriptions give the same
// address. The returned pointers stay in use while the set grows, so the set must not move its
// elements.
template<class Set, class Object>
const Object* Intern(Set& cache, const Object& object)
{
    return &*cache.insert(object).first;
}

void ApplyDepthFields(const DeviceDepthStateGLES* before, const DeviceDepthStateGLES* after)
{
    // -1 stands for no previous state and differs from any real function, so the first call always
    // sets up the depth test.
    const int oldFunc = before ? before->sourceState.depthFunc : -1;
    const int newFunc = after->sourceState.depthFunc;
    if (oldFunc != newFunc)
    {
        if (newFunc == kFuncDisabled)
            gGL->Disable(gl::kDepthTest);
        else
        {
            // Enable is needed only when there was no earlier state (-1) or its function was 0.
            // Between two positive functions the test is already on and changing the function is
            // enough.
            if (oldFunc <= 0)
                gGL->Enable(gl::kDepthTest);
            gGL->glDepthFunc(after->glFunc);
        }
    }
    if (before == nullptr || before->sourceState.depthWrite != after->sourceState.depthWrite)
        gGL->glDepthMask(after->sourceState.depthWrite ? GL_TRUE : GL_FALSE);
}
} // namespace

DeviceBlendStateGLES::DeviceBlendStateGLES(const GfxBlendState& state)
{
    sourceState = state;
    srcFactor = (uint16_t)TranslateGLES::BlendFactor(state.srcBlend);
    dstFactor = (uint16_t)TranslateGLES::BlendFactor(state.dstBlend);
    srcFactorAlpha = (uint16_t)TranslateGLES::BlendFactor(state.srcBlendAlpha);
    dstFactorAlpha = (uint16_t)TranslateGLES::BlendFactor(state.dstBlendAlpha);
    equation = (uint16_t)TranslateGLES::BlendEquation(state.blendOp);
    equationAlpha = (uint16_t)TranslateGLES::BlendEquation(state.blendOpAlpha);
    features = 0;
    // Bit 1 marks min/max and bit 2 advanced equations, in either the colour or the alpha
    // operation. Operation 4 gives features 1, operation 21 gives 2, and one of each gives 3;
    // ApplyBlendState tests bit 2 first.
    if (IsMinMax(state.blendOp) || IsMinMax(state.blendOpAlpha))
        features |= 1;
    if (IsAdvanced(state.blendOp) || IsAdvanced(state.blendOpAlpha))
        features |= 2;
}

DeviceStencilStateGLES::DeviceStencilStateGLES(const GfxStencilState& s)
{
    sourceState = s;
    funcFront = (uint16_t)TranslateGLES::Func(s.stencilFuncFront);
    passFront = (uint16_t)TranslateGLES::StencilOperation(s.stencilPassOpFront);
    failFront = (uint16_t)TranslateGLES::StencilOperation(s.stencilFailOpFront);
    depthFailFront = (uint16_t)TranslateGLES::StencilOperation(s.stencilZFailOpFront);
    funcBack = (uint16_t)TranslateGLES::Func(s.stencilFuncBack);
    passBack = (uint16_t)TranslateGLES::StencilOperation(s.stencilPassOpBack);
    failBack = (uint16_t)TranslateGLES::StencilOperation(s.stencilFailOpBack);
    depthFailBack = (uint16_t)TranslateGLES::StencilOperation(s.stencilZFailOpBack);
}

// The start values are chosen to match no real state: 0xFFFFFFFF is no texture unit and equals
// neither 0 nor 1 for the sRGB switch, so the first request gets through to GL. The state pointers
// stay null until InitCommonState fills them.
DeviceStateGLES::DeviceStateGLES()
    : api(nullptr), worldMatrix(Matrix4x4f::identity), projectionMatrix(Matrix4x4f::identity), worldViewMatrix(Matrix4x4f::identity),
      transformDirty(0), textureUnitsInUse(0), activeTextureUnit(0xFFFFFFFFu), activeProgram(nullptr), activeParameters(nullptr),
      depthState(nullptr), stencilState(nullptr), blendState(nullptr), rasterState(nullptr), noDepthState(nullptr),
      noColorWriteBlendState(nullptr), stencilRef(-1), backface(0), scissorEnabled(0), srgbWriteRequested(0), srgbWriteApplied(0xFFFFFFFFu),
      linearTargetActive(-1), context(nullptr), pendingColorIsDummy(false), pendingDepthIsDummy(false)
{
    for (TextureUnitStateGLES& unit : textureUnits)
        gles::Invalidate(unit);
    for (uint32_t& sampler : builtinSamplers)
        sampler = 0;
    gles::ResetMemoryBarriers(*this);
}

DeviceStateGLES::~DeviceStateGLES()
{
    // The global is cleared only if it points at this object, so destroying another instance
    // leaves it intact.
    if (g_DeviceStateGLES == this)
        g_DeviceStateGLES = nullptr;
}

namespace gles
{
GfxBlendState OpaqueBlendDescription(uint32_t mask)
{
    GfxBlendState b;
    // Zeroing gives the fields not set below a fixed value; left undefined, two identical requests
    // could end up as different cached states.
    std::memset(&b, 0, sizeof(b));
    b.renderTargetWriteMask = mask;
    b.srcBlend = b.srcBlendAlpha = kBlendOne;
    b.dstBlend = b.dstBlendAlpha = kBlendZero;
    b.blendOp = b.blendOpAlpha = kBlendOpAdd;
    return b;
}

GfxStencilState DefaultStencilDescription()
{
    GfxStencilState stencil;
    std::memset(&stencil, 0, sizeof(stencil));
    stencil.readMask = stencil.writeMask = 0xFF;
    stencil.stencilFuncFront = stencil.stencilFuncBack = 8;
    return stencil;
}

// The patch size is set even when the program is already bound, since it is not part of the
// program. The matrices are marked dirty on every call because uniform values belong to a single
// GL program.
void UseGLSLProgram(DeviceStateGLES& state, uint32_t program, bool hasTessellation, int patchVertices)
{
    if (state.api->GetBoundProgram() != program)
        state.api->BindProgram(program, hasTessellation);
    if (hasTessellation && GetGraphicsCaps().gles.hasTessellationShader)
        state.api->SetPatchVertices(patchVertices);
    state.transformDirty |= DeviceStateGLES::kDirtyWorld | DeviceStateGLES::kDirtyView | DeviceStateGLES::kDirtyProjection;
}

void ActivateTextureUnit(DeviceStateGLES& state, uint32_t unit)
{
    state.api->ActiveTextureUnit(unit);
    state.activeTextureUnit = unit;
}

// Selects the unit, then the sampler, then the texture, skipping what the record already holds.
// Units past the end of the table are ignored without an error.
void SetTexture(DeviceStateGLES& state, uint32_t texture, TextureDimension dimension, uint32_t unit, BuiltinSamplerState sampler)
{
    if (unit >= DeviceStateGLES::kTextureUnits)
        return;
    // BindTexture is given no unit and works on the active one, so the unit has to be selected
    // before the bind below.
    if (state.activeTextureUnit != unit)
        ActivateTextureUnit(state, unit);
    TextureUnitStateGLES& record = state.textureUnits[unit];
    if (record.sampler != sampler && GetGraphicsCaps().hasComputeShaders)
    {
        // Name 0 unbinds the sampler object, and the texture's own filter and wrap settings apply
        // again. That is the result for kSamplerNone or a value outside the table.
        uint32_t name = 0;
        if (sampler >= 0 && sampler < kBuiltinSamplerCount)
        {
            // Built-in samplers are created on first use and then shared by all units; 0 marks one
            // that does not exist yet.
            if (state.builtinSamplers[sampler] == 0)
            {
                const bool bilinear = sampler == kSamplerLinearClamp || sampler == kSamplerLinearRepeat;
                const bool clamp = sampler == kSamplerPointClamp || sampler == kSamplerLinearClamp;
                state.builtinSamplers[sampler] = state.api->CreateSampler(bilinear ? 1 : 0, clamp ? 1 : 0, 0);
            }
            name = state.builtinSamplers[sampler];
        }
        state.api->BindSampler(unit, name);
        record.sampler = sampler;
    }
    bool bind = record.texture != texture;
    // A unit at or above the count is bound even if its record matches. With 2 units in use, a
    // request for unit 4 raises the count to 5 and forces the bind.
    if (unit >= state.textureUnitsInUse)
    {
        state.textureUnitsInUse = unit + 1;
        bind = true;
    }
    if (!bind)
        return;
    state.api->BindTexture(texture, dimension);
    record.texture = texture;
    record.dimension = dimension;
}

void Invalidate(TextureUnitStateGLES& unit)
{
    // 0 would be wrong as the unknown mark, because unbinding a texture is a request for name 0
    // and would then be skipped.
    unit.texture = 0xFFFFFFFFu;
    unit.sampler = kSamplerNone;
    unit.dimension = (TextureDimension)0;
}

// Forgets what is bound while keeping the interned states and the built-in sampler names, which
// remain usable. Only InitCommonState resets those names.
void Invalidate(const GraphicsContextGL* context, DeviceStateGLES& state, bool invalidateApi)
{
    for (TextureUnitStateGLES& unit : state.textureUnits)
        Invalidate(unit);
    state.activeTextureUnit = 0xFFFFFFFFu;
    state.textureUnitsInUse = 0;
    state.activeProgram = nullptr;
    state.activeParameters = nullptr;
    // -1 differs from any normal reference value, so the next SetStencilState goes through even if
    // the stencil object is the default one.
    state.stencilRef = -1;
    state.backface = 0;
    state.scissorEnabled = 0;
    state.srgbWriteRequested = 0;
    state.srgbWriteApplied = 0xFFFFFFFFu;
    state.linearTargetActive = -1;
    InvalidatePipelineStates(context, state, invalidateApi);
}

// Puts the default states into the record without sending them one by one. Later Set calls skip
// whatever equals the record, so when invalidateApi is false the caller has to make sure that GL
// already matches these defaults.
void InvalidatePipelineStates(const GraphicsContextGL* context, DeviceStateGLES& state, bool invalidateApi)
{
    if (invalidateApi)
        state.api->Invalidate(context);
    // Created here if needed, because this function can also be reached through Invalidate before
    // InitCommonState has run.
    if (state.noDepthState == nullptr)
    {
        GfxDepthState none = {false, kFuncDisabled};
        state.noDepthState = CreateDepthState(state, none);
    }
    state.depthState = state.noDepthState;
    state.blendState = CreateBlendState(state, OpaqueBlendDescription(15));
    state.stencilState = CreateStencilState(state, DefaultStencilDescription());
    GfxRasterState raster = {kCullBack, 0, 0.0f};
    state.rasterState = CreateRasterState(state, raster);
    state.scissorEnabled = 0;
}

namespace internal
{
void FillRenderTargetSetup(GfxRenderTargetSetup* setup, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    std::memset(static_cast<void*>(setup), 0, sizeof(*setup));
    setup->color[0].object = color;
    setup->depth.object = depth;
    // A null colour surface gives a count of 0, which describes a depth-only setup.
    setup->colorCount = color != nullptr ? 1 : 0;
    setup->mipLevel = 0;
    setup->cubemapFace = -1;
    setup->flags = 0;
}
} // namespace internal

void FillRenderTargetSetup(GfxRenderTargetSetup* setup, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    internal::FillRenderTargetSetup(setup, color, depth);
}

// The result belongs to the cache in state and must not be freed by the caller. Equal descriptions
// return the same pointer, which the Set functions depend on; the other Create functions work
// alike.
const DeviceDepthStateGLES* CreateDepthState(DeviceStateGLES& state, const GfxDepthState& description)
{
    DeviceDepthStateGLES object;
    object.sourceState = description;
    object.glFunc = (uint16_t)TranslateGLES::Func(description.depthFunc);
    return Intern(state.depthCache, object);
}

const DeviceBlendStateGLES* CreateBlendState(DeviceStateGLES& state, const GfxBlendState& description)
{
    return Intern(state.blendCache, DeviceBlendStateGLES(description));
}

const DeviceStencilStateGLES* CreateStencilState(DeviceStateGLES& state, const GfxStencilState& description)
{
    return Intern(state.stencilCache, DeviceStencilStateGLES(description));
}

const DeviceRasterState* CreateRasterState(DeviceStateGLES& state, const GfxRasterState& description)
{
    DeviceRasterState object;
    object.sourceState = description;
    return Intern(state.rasterCache, object);
}

// Returns a variant of the given state, or of the current one for null, without applying it. An
// unchanged mask returns the input itself and avoids a cache lookup.
const DeviceBlendStateGLES* UpdateColorMask(DeviceStateGLES& state, const DeviceBlendStateGLES* blend, uint32_t mask)
{
    if (blend == nullptr)
        blend = state.blendState;
    if (blend->sourceState.renderTargetWriteMask == mask)
        return blend;
    GfxBlendState description = blend->sourceState;
    description.renderTargetWriteMask = mask;
    return CreateBlendState(state, description);
}

const DeviceDepthStateGLES* UpdateDepthTest(DeviceStateGLES& state, const DeviceDepthStateGLES* depth, bool write)
{
    if (depth == nullptr)
        depth = state.depthState;
    if (depth->sourceState.depthWrite == write)
        return depth;
    // The compare function is carried over, so a state with the depth test disabled keeps it
    // disabled and only its write flag changes.
    GfxDepthState description = {write, depth->sourceState.depthFunc};
    return CreateDepthState(state, description);
}

const DeviceStencilStateGLES* UpdateStencilMask(DeviceStateGLES& state, const DeviceStencilStateGLES* stencil, uint8_t writeMask)
{
    if (stencil == nullptr)
        stencil = state.stencilState;
    if (stencil->sourceState.writeMask == writeMask)
        return stencil;
    GfxStencilState description = stencil->sourceState;
    description.writeMask = writeMask;
    return CreateStencilState(state, description);
}

const DeviceRasterState* AddDepthBias(DeviceStateGLES& state, const DeviceRasterState* raster, float bias, float slopeBias)
{
    if (raster == nullptr)
        raster = state.rasterState;
    GfxRasterState description = raster->sourceState;
    // The sum is made in float and truncated toward zero: a bias of 1 plus 0.5 is stored as 1. The
    // slope bias below keeps its fraction.
    description.depthBias = (int32_t)((float)raster->sourceState.depthBias + bias);
    description.slopeScaledDepthBias = raster->sourceState.slopeScaledDepthBias + slopeBias;
    return CreateRasterState(state, description);
}

const DeviceRasterState* AddForceCullMode(DeviceStateGLES& state, const DeviceRasterState* raster, CullMode cull)
{
    if (raster == nullptr)
        raster = state.rasterState;
    GfxRasterState description = raster->sourceState;
    description.cullMode = cull;
    return CreateRasterState(state, description);
}

void InitCommonState(DeviceStateGLES& state, const GraphicsContextGL* context)
{
    GfxDepthState none = {false, kFuncDisabled};
    state.noDepthState = CreateDepthState(state, none);
    GfxBlendState noColor = OpaqueBlendDescription(0);
    // For drivers that mishandle a zero colour mask, the mask stays at 15 and the factors do the
    // work: source times 0 plus destination times 1 leaves the target as it was.
    if (GetGraphicsCaps().gles.buggyZeroColorMask)
    {
        noColor.renderTargetWriteMask = 15;
        noColor.srcBlend = noColor.srcBlendAlpha = kBlendZero;
        noColor.dstBlend = noColor.dstBlendAlpha = kBlendOne;
    }
    state.noColorWriteBlendState = CreateBlendState(state, noColor);
    InvalidatePipelineStates(context, state, true);
    // Only forgets the names and deletes nothing in GL; SetTexture creates the samplers again when
    // they are next needed.
    for (uint32_t& sampler : state.builtinSamplers)
        sampler = 0;
    ResetMemoryBarriers(state);
}

void ResetMemoryBarriers(DeviceStateGLES& state)
{
    // Times start at 0 and the counter at 1, so a fence taken from the counter is newer than every
    // barrier time and asks for a barrier.
    for (uint64_t& time : state.barrierTimes)
        time = 0;
    state.barrierCounter = 1;
    state.pendingBarriers = 0;
    state.barrierMask = gl::kBarrierMaskDraw;
    state.randomWriteHighest = -1;
    for (int i = 0; i < DeviceStateGLES::kRandomWriteSlots; ++i)
        state.randomWriteTextures[i] = state.randomWriteBuffers[i] = 0;
}

// A barrier time below the fence means that no barrier of this type has been issued since the
// fenced write. The bits are only collected here; DoMemoryBarriers sends them.
void MemoryBarrierBeforeDraw(DeviceStateGLES& state, uint64_t fence, gl::MemoryBarrierType type)
{
    if (state.barrierTimes[type] < fence)
        state.pendingBarriers |= TranslateGLES::MemoryBarrierBits(type);
}

void MemoryBarrierImmediate(DeviceStateGLES& state, uint64_t fence, gl::MemoryBarrierType type)
{
    if (state.barrierTimes[type] >= fence)
        return;
    const uint32_t bits = TranslateGLES::MemoryBarrierBits(type);
    if (state.api->glMemoryBarrier != nullptr)
        state.api->glMemoryBarrier(bits);
    // The time is taken before the counter moves on. With counter 5, fence 5 and an old time of 3,
    // the barrier is issued, the time becomes 5 and the counter 6, and a second call with fence 5
    // returns early.
    state.barrierTimes[type] = state.barrierCounter++;
    state.pendingBarriers &= ~bits;
}

void DoMemoryBarriers(DeviceStateGLES& state)
{
    if (state.pendingBarriers == 0)
        return;
    // Bits outside the mask are held back for a later call: pending 6 with mask 4 issues 4 and
    // leaves 2 pending.
    const uint32_t issued = state.pendingBarriers & state.barrierMask;
    if (issued != 0 && state.api->glMemoryBarrier != nullptr)
        state.api->glMemoryBarrier(issued);
    // Several types may share a bit, so each type covered by the issued bits is credited, not only
    // the one that asked.
    for (int type = 0; type < DeviceStateGLES::kBarrierTypeCount; ++type)
        if ((issued & TranslateGLES::MemoryBarrierBits(type)) != 0)
            state.barrierTimes[type] = state.barrierCounter;
    state.pendingBarriers &= ~issued;
    ++state.barrierCounter;
    state.barrierMask = gl::kBarrierMaskDraw;
}

// The mask lasts until the next DoMemoryBarriers call that finds pending bits, which then restores
// the draw mask. A call with nothing pending returns early and leaves it in place.
void SetBarrierMask(DeviceStateGLES& state, uint32_t mask)
{
    state.barrierMask = mask;
}

// Works out the GL calls from the difference between the recorded and the new state. blend must
// not be null; SetBlendState replaces a null before calling this.
void ApplyBlendState(DeviceStateGLES& state, const DeviceBlendStateGLES* blend)
{
    const DeviceBlendStateGLES* old = state.blendState;
    if (old == blend)
        return;
    state.blendState = blend;
    ApiGLES& api = *state.api;
    const uint32_t mask = blend->sourceState.renderTargetWriteMask;
    // The mask runs from red in bit 8 down to alpha in bit 1, so 14 writes red, green and blue and
    // leaves alpha alone.
    if (old == nullptr || old->sourceState.renderTargetWriteMask != mask)
        api.glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
    const bool oldOpaque = old != nullptr && IsOpaque(old->sourceState);
    if (IsOpaque(blend->sourceState))
    {
        if (!oldOpaque)
            api.Disable(gl::kBlend);
        // Factors and equation are not sent while blending is off, so GL still holds those of an
        // earlier state.
        return;
    }
    // For that reason, leaving an opaque state sends the factors and the equation without
    // comparing them with the old object, whose values may never have reached GL.
    if (oldOpaque || old == nullptr)
    {
        api.Enable(gl::kBlend);
        api.glBlendFuncSeparate(blend->srcFactor, blend->dstFactor, blend->srcFactorAlpha, blend->dstFactorAlpha);
    }
    else
    {
        if (old->srcFactor != blend->srcFactor || old->dstFactor != blend->dstFactor || old->srcFactorAlpha != blend->srcFactorAlpha ||
            old->dstFactorAlpha != blend->dstFactorAlpha)
            api.glBlendFuncSeparate(blend->srcFactor, blend->dstFactor, blend->srcFactorAlpha, blend->dstFactorAlpha);
        if (old->equation == blend->equation && old->equationAlpha == blend->equationAlpha)
            return;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Advanced equations cover colour and alpha together and are accepted only by glBlendEquation,
    // so the alpha equation is not used. Without the capability the equation in GL stays as it is.
    if (blend->features & 2)
    {
        if (caps.gles.hasAdvancedBlend)
            api.glBlendEquation(blend->equation);
    }
    else if (blend->features & 1)
    {
        if (caps.hasBlendMinMax)
            api.glBlendEquationSeparate(blend->equation, blend->equationAlpha);
    }
    else
        api.glBlendEquationSeparate(blend->equation, blend->equationAlpha);
}

void SetBlendState(DeviceStateGLES& state, const DeviceBlendStateGLES* blend)
{
    if (blend == nullptr)
        blend = state.blendState;
    // A dummy colour target must receive no writes, so its mask is forced to 0. Otherwise a zero
    // mask is replaced by the shared no-write state, which carries the workaround chosen in
    // InitCommonState.
    if (state.pendingColorIsDummy)
        blend = UpdateColorMask(state, blend, 0);
    else if (blend->sourceState.renderTargetWriteMask == 0)
        blend = state.noColorWriteBlendState;
    ApplyBlendState(state, blend);
}

void SetDepthState(DeviceStateGLES& state, const DeviceDepthStateGLES* depth)
{
    // With a dummy depth target the requested state is ignored and testing and writing are both
    // off. In all other cases depth must not be null.
    if (state.pendingDepthIsDummy)
        depth = state.noDepthState;
    if (depth == state.depthState)
        return;
    const DeviceDepthStateGLES* old = state.depthState;
    state.depthState = depth;
    ApplyDepthFields(old, depth);
}

void SetStencilState(DeviceStateGLES& state, const DeviceStencilStateGLES* stencil, int ref)
{
    // The reference value is not part of the interned object, so it has to be compared as well;
    // the same stencil state with a new reference is sent again.
    if (stencil == state.stencilState && ref == state.stencilRef)
        return;
    state.stencilState = stencil;
    state.stencilRef = ref;
    state.api->BindStencilState(&stencil->sourceState, ref);
}

// The global bias and the forced cull mode are folded into an interned raster state first, so the
// pointer comparison below also covers them. A null raster means the current one.
void SetRasterState(DeviceStateGLES& state, const DeviceRasterState* raster, float globalBias, float globalSlopeBias, CullMode forcedCull)
{
    if (raster == nullptr)
        raster = state.rasterState;
    if (globalBias != 0.0f || globalSlopeBias != 0.0f)
        raster = AddDepthBias(state, raster, globalBias, globalSlopeBias);
    if (forcedCull != kCullUnknown)
        raster = AddForceCullMode(state, raster, forcedCull);
    const DeviceRasterState* old = state.rasterState;
    if (raster == old)
        return;
    state.rasterState = raster;
    const GfxRasterState& now = raster->sourceState;
    if (old == nullptr || old->sourceState.cullMode != now.cullMode)
        state.api->SetCullMode(now.cullMode);
    if (old == nullptr || old->sourceState.depthBias != now.depthBias || old->sourceState.slopeScaledDepthBias != now.slopeScaledDepthBias)
    {
        // glPolygonOffset takes the slope factor first and the constant units second. If both are
        // zero the offset is switched off altogether.
        state.api->glPolygonOffset(now.slopeScaledDepthBias, (float)now.depthBias);
        if (now.depthBias == 0 && now.slopeScaledDepthBias == 0.0f)
            state.api->Disable(gl::kPolygonOffsetFill);
        else
            state.api->Enable(gl::kPolygonOffsetFill);
    }
}

void ApplyFrontFace(bool backface, bool userBackface)
{
    // Two flips cancel out: if exactly one flag is set the front face is counter-clockwise, and if
    // both or neither are set it is clockwise.
    gGL->glFrontFace(backface != userBackface ? GL_CCW : GL_CW);
}

void SetSRGBWrite(DeviceStateGLES& state, bool enable)
{
    // The request is stored before any early return, because GetSRGBWrite reports what was asked
    // for, not what was applied.
    state.srgbWriteRequested = enable;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasSRGBReadWrite)
        return;
    // -1 means that the kind of target is not known; it counts as not linear, so the request is
    // then followed.
    const bool linearTarget = state.linearTargetActive != -1 && state.linearTargetActive != 0;
    const bool effective = caps.gles.srgbWriteOffForLinearTargets && linearTarget ? false : enable;
    if ((uint32_t)effective == state.srgbWriteApplied)
        return;
    if (caps.gles.hasSRGBWriteControl)
    {
        if (effective)
            state.api->Enable(gl::kFramebufferSRGB);
        else
            state.api->Disable(gl::kFramebufferSRGB);
    }
    // Recorded even if the context has no sRGB write switch, so that the same request returns
    // early next time.
    state.srgbWriteApplied = effective;
}

bool GetSRGBWrite(const DeviceStateGLES& state)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasSRGBReadWrite || !caps.gles.hasSRGBWriteControl)
        return false;
    return state.srgbWriteRequested != 0;
}

void RenderTargetBarrier()
{
    // Advanced blend equations read the target. Without the coherent variant, GL gives defined
    // results for overlapping draws only if a barrier separates them.
    const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
    if (caps.hasAdvancedBlend && !caps.hasAdvancedBlendCoherent && gGL->glBlendBarrier != nullptr)
        gGL->glBlendBarrier();
}

void SetViewport(DeviceStateGLES& state, const RectT<int>& rect)
{
    state.viewport = rect;
    // While a context is current its framebuffer object handles the rectangle; only without one
    // does the call go straight to GL. SetScissorRect makes the same choice.
    if (state.context != nullptr && state.context->GetCurrent() != nullptr)
        state.context->GetFramebuffer().SetViewport(rect);
    else
        state.api->glViewport(rect.x, rect.y, rect.width, rect.height);
}

void SetScissorRect(DeviceStateGLES& state, const RectT<int>& rect)
{
    if (!state.scissorEnabled)
    {
        state.api->Enable(gl::kScissorTest);
        state.scissorEnabled = 1;
    }
    state.scissor = rect;
    if (state.context != nullptr && state.context->GetCurrent() != nullptr)
        state.context->GetFramebuffer().SetScissor(rect);
    else
        state.api->glScissor(rect.x, rect.y, rect.width, rect.height);
}

void DisableScissor(DeviceStateGLES& state)
{
    // The stored rectangle is kept; only the test is switched off, and SetScissorRect enables it
    // again when called.
    if (!state.scissorEnabled)
        return;
    state.api->Disable(gl::kScissorTest);
    state.scissorEnabled = 0;
}

// glClear obeys the colour, depth and stencil write masks, so each mask is opened for the buffers
// being cleared. The opened states stay in the record and are not restored; the next Set calls
// compare against them and send the difference.
void ClearCurrentFramebuffer(DeviceStateGLES& state, bool clearColor, bool clearDepth, bool clearStencil, const float color[4], float depth, int stencil)
{
    uint32_t mask = 0;
    if (clearColor)
    {
        // Goes to ApplyBlendState directly, since SetBlendState would force the mask back to 0 for
        // a dummy colour target.
        if (state.blendState->sourceState.renderTargetWriteMask != 15)
            ApplyBlendState(state, UpdateColorMask(state, state.blendState, 15));
        mask |= GL_COLOR_BUFFER_BIT;
        if (GetGraphicsCaps().gles.hasNVCoverageSample)
            mask |= 0x8000;
    }
    if (clearDepth)
    {
        if (!state.depthState->sourceState.depthWrite)
        {
            const DeviceDepthStateGLES* writing = UpdateDepthTest(state, state.depthState, true);
            // SetDepthState is bypassed for a similar reason: with a dummy depth target it would
            // pick the no-depth state, and depth writes would stay off.
            if (writing != state.depthState)
            {
                const DeviceDepthStateGLES* old = state.depthState;
                state.depthState = writing;
                ApplyDepthFields(old, writing);
            }
        }
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearStencil)
    {
        // The current reference value is passed along, so that only the write mask changes.
        if (state.stencilState->sourceState.writeMask != 255)
            SetStencilState(state, UpdateStencilMask(state, state.stencilState, 255), state.stencilRef);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    state.api->Clear(mask, color, depth, stencil);
}
} // namespace gles
