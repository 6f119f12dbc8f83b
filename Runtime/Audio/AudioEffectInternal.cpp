// Native audio effects wrapped as audio kit DSPs, and the registry of the
// definitions the loaded plug-ins offer.

#include "Runtime/Audio/AudioEffectInternal.h"

#include "Runtime/Audio/NativePluginEffects.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"

#include <cstdio>
#include <cstring>

// Wraps effect definitions as audio kit DSPs and keeps a registry of them. BuildDescription copies
// a definition into a counted description, and CreateDSP pairs that description with a new
// instance, which it passes to the kit as the DSP's user data. The kit then calls the Internal
// callbacks, which fetch the instance back from the DSP, forward to the plug-in's function when
// there is one, and free the instance on release. The block declared here is shared: the master
// callback advances its tick, and instances copy its values on creation and before processing.
// Definitions and instances both hold references to the description, so it lives until the last of
// them lets go.
AudioMasterDSPInternal g_AudioMasterDSPInternal = {};

/// An instance's state block: the public part first, then the host's fields.
struct AudioEffectInstance
{
    OrvelAudioEffectState state;
    AudioEffectInstance* previous;
    AudioEffectInstance* next;
    AudioEffectInternalDefinition* owner;  // the tracking definition, or null
    AudioEffectInternalDescription* description;
    FMOD::DSP* dsp;
};

namespace
{
/// Parameter records beyond this many are refused (a plug-in's count is not trusted).
const uint32_t kMaxParameters = 1024;

/// Copies at most size - 1 characters of text, stopping at its end, and terminates.
void CopyText(char* dst, size_t size, const char* src, size_t srcSize)
{
    // Both ends are bounded, so the source needs no terminator within srcSize. With size 4 and
    // "abcdef" the loop stops at n = 3, leaving "abc" and one zero byte.
    size_t n = 0;
    while (n + 1 < size && n < srcSize && src[n] != '\0')
    {
        dst[n] = src[n];
        ++n;
    }
    // Clears the whole tail rather than writing one terminator, so nothing left over from an
    // earlier struct copy stays behind the text.
    std::memset(dst + n, 0, size - n);
}

char* DuplicateText(const char* text)
{
    // Null is treated as an empty text, so the caller gets a string of its own to free in either
    // case.
    const size_t length = text ? std::strlen(text) : 0;
    char* copy = static_cast<char*>(ORVEL_MALLOC(kMemAudio, length + 1));
    if (length)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

/// The display values the host writes for wrapped kit effects.
void ApplyDisplayRules(OrvelAudioParameterDefinition& parameter)
{
    // A "%" parameter whose max is 1 gets scale 100, while one that already runs to 100 keeps
    // scale 1.
    parameter.displayScale = std::strcmp(parameter.unit, "%") == 0 && parameter.max == 1.0f ? 100.0f : 1.0f;
    parameter.displayExponent = StrICmp(parameter.unit, "ms") == 0 || StrICmp(parameter.unit, "Hz") == 0 ? 3.0f : 1.0f;
}

// Taken once per instance on top of the definition's own reference, so a DSP can go on using the
// description after its definition is destroyed.
void RetainDescription(AudioEffectInternalDescription* description)
{
    ++description->referenceCount;
}

// Accepts null because a refused record leaves a definition without a description. The copied
// texts are freed by definition.parameterCount, so that count must not change after
// BuildDescription.
void ReleaseDescription(AudioEffectInternalDescription* description)
{
    if (!description || --description->referenceCount > 0)
        return;
    for (uint32_t i = 0; i < description->definition.parameterCount; ++i)
        ORVEL_FREE(kMemAudio, description->descriptions[i]);
    ORVEL_FREE(kMemAudio, description->descriptions);
    ORVEL_FREE(kMemAudio, description->parameters);
    ORVEL_FREE(kMemAudio, description->fmodParameters);
    ORVEL_DELETE(description, kMemAudio);
}

FMOD_RESULT InstanceOf(FMOD_DSP_STATE* dspState, AudioEffectInstance** instance)
{
    void* data = nullptr;
    // The user data is the only route from a kit callback to its instance. CreateDSP supplies it
    // through the description, and InternalRelease sets it to null, after which callbacks end in
    // FMOD_ERR_INVALID_HANDLE.
    const FMOD_RESULT result = reinterpret_cast<FMOD::DSP*>(dspState->instance)->getUserData(&data);
    if (result != FMOD_OK)
        return result;
    if (!data)
        return FMOD_ERR_INVALID_HANDLE;
    *instance = static_cast<AudioEffectInstance*>(data);
    return FMOD_OK;
}

/// The host block's values as every instance sees them at the start of a block.
void CopyHostValues(OrvelAudioEffectState& state)
{
    // Relaxed loads keep each value whole, but the four are not one consistent snapshot.
    const uint32_t hostFlags = __atomic_load_n(&g_AudioMasterDSPInternal.flags, __ATOMIC_RELAXED);
    // Only the low two bits come from the host; the others belong to the instance, such as the
    // side chain target bit set in CreateDSP. With state flags 5 and host flags 2 the result is 4
    // | 2 = 6.
    state.flags = (state.flags & ~3u) | (hostFlags & 3u);
    state.currentTick = __atomic_load_n(&g_AudioMasterDSPInternal.dspTick, __ATOMIC_RELAXED);
    state.sampleRate = __atomic_load_n(&g_AudioMasterDSPInternal.sampleRate, __ATOMIC_RELAXED);
    state.dspBufferSize = __atomic_load_n(&g_AudioMasterDSPInternal.dspBufferSize, __ATOMIC_RELAXED);
}

// Plug-ins report success as 0. Any other value becomes the same kit error, so the plug-in's own
// code is not passed on.
FMOD_RESULT Answer(int pluginResult)
{
    return pluginResult == 0 ? FMOD_OK : FMOD_ERR_UNSUPPORTED;
}

void Unlink(AudioEffectInstance* instance)
{
    // Without a predecessor the instance is either the head of its owner's list or not listed at
    // all; the owner check tells the two apart, so untracked instances pass through unchanged.
    if (instance->previous)
        instance->previous->next = instance->next;
    else if (instance->owner && instance->owner->m_Instances == instance)
        instance->owner->m_Instances = instance->next;
    if (instance->next)
        instance->next->previous = instance->previous;
    // Clearing the links and the owner makes a second call do nothing. That is needed because the
    // definition's destructor unlinks an instance before the release callback does so again.
    instance->previous = instance->next = nullptr;
    instance->owner = nullptr;
}

// Shared by the release callback and the failure path of CreateDSP. The description is released
// before the instance block is freed, because its pointer is read from that block.
void DestroyInstance(AudioEffectInstance* instance)
{
    ORVEL_FREE(kMemAudio, instance->state.spatializerData);
    Unlink(instance);
    ReleaseDescription(instance->description);
    ORVEL_FREE(kMemAudio, instance);
}

// ---- the callbacks every wrapped definition runs ----------------------------------------

FMOD_RESULT InternalCreate(FMOD_DSP_STATE* dspState)
{
    AudioEffectInstance* instance = nullptr;
    FMOD_RESULT result = InstanceOf(dspState, &instance);
    if (result != FMOD_OK)
        return result;
    OrvelAudioEffectState& state = instance->state;
    CopyHostValues(state);
    const OrvelAudioEffectDefinition& definition = instance->description->definition;
    // The block is allocated before the plug-in's create runs, so that create can already use it.
    // DestroyInstance frees it.
    if ((definition.flags & kOrvelAudioEffectSpatializer) && !state.spatializerData)
    {
        OrvelAudioSpatializerData* data =
            static_cast<OrvelAudioSpatializerData*>(ORVEL_CALLOC(kMemAudio, 1, sizeof(OrvelAudioSpatializerData)));
        // Elements 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so both matrices start as
        // identity over the zeroed block.
        for (int i = 0; i < 4; ++i)
            data->listenerMatrix[i * 5] = data->sourceMatrix[i * 5] = 1.0f;
        state.spatializerData = data;
    }
    if (definition.create)
    {
        result = Answer(definition.create(&state));
        if (result != FMOD_OK)
            return result;
    }
    dspState->plugindata = &state;
    return FMOD_OK;
}

FMOD_RESULT InternalRelease(FMOD_DSP_STATE* dspState)
{
    AudioEffectInstance* instance = nullptr;
    FMOD_RESULT result = InstanceOf(dspState, &instance);
    if (result != FMOD_OK)
        return result;
    // Detached first, so a callback arriving on this DSP from here on finds no instance instead of
    // one being torn down.
    reinterpret_cast<FMOD::DSP*>(dspState->instance)->setUserData(nullptr);
    const OrvelAudioEffectDefinition& definition = instance->description->definition;
    if (definition.release)
        result = Answer(definition.release(&instance->state));
    // Runs even when the plug-in's release reported an error, and that error is still returned.
    // The definition reference above must not be used after this call, since it may free the
    // description.
    DestroyInstance(instance);
    return result;
}

FMOD_RESULT InternalReset(FMOD_DSP_STATE* dspState)
{
    AudioEffectInstance* instance = nullptr;
    FMOD_RESULT result = InstanceOf(dspState, &instance);
    if (result != FMOD_OK)
        return result;
    const OrvelAudioEffectDefinition& definition = instance->description->definition;
    // A callback the plug-in leaves out counts as success; the other optional callbacks follow the
    // same rule.
    return definition.reset ? Answer(definition.reset(&instance->state)) : FMOD_OK;
}

FMOD_RESULT InternalRead(FMOD_DSP_STATE* dspState, float* inbuffer, float* outbuffer, unsigned int length, int inchannels,
                            int outchannels)
{
    AudioEffectInstance* instance = nullptr;
    FMOD_RESULT result = InstanceOf(dspState, &instance);
    if (result != FMOD_OK)
        return result;
    OrvelAudioEffectState& state = instance->state;
    // Must come before the tick comparison below, which needs the tick of the current block.
    CopyHostValues(state);
    const OrvelAudioEffectDefinition& definition = instance->description->definition;
    const bool sideChain = state.sideChainBuffer && (state.flags & kOrvelAudioEffectStateSideChainTarget);
    const size_t sideChainBytes = sizeof(float) * length * (size_t)(inchannels > 0 ? inchannels : 0);
    // A target that did not run for the block just before starts from a clear buffer.
    const bool skipped = state.currentTick - state.previousTick != length;
    // With length 512 and a previous tick of 1024, a current tick of 1536 means no gap, so the
    // buffer's contents are kept for process. A current tick of 2048 means a block was missed, and
    // the stale contents are cleared before process sees them.
    if (sideChain && skipped)
        std::memset(state.sideChainBuffer, 0, sideChainBytes);
    if (definition.process)
        result = Answer(definition.process(&state, inbuffer, outbuffer, length, inchannels, outchannels));
    // After an uninterrupted block the input has been consumed, so the buffer is emptied for
    // whatever is written for the next one.
    if (sideChain && !skipped)
        std::memset(state.sideChainBuffer, 0, sideChainBytes);
    // Recorded even when process fails, so an error is not mistaken for a skipped block next time.
    state.previousTick = state.currentTick;
    return result;
}

FMOD_RESULT InternalSetPosition(FMOD_DSP_STATE* dspState, unsigned int position)
{
    AudioEffectInstance* instance = nullptr;
    FMOD_RESULT result = InstanceOf(dspState, &instance);
    if (result != FMOD_OK)
        return result;
    const OrvelAudioEffectDefinition& definition = instance->description->definition;
    return definition.setPosition ? Answer(definition.setPosition(&instance->state, position)) : FMOD_OK;
}

FMOD_RESULT InternalSetParameter(FMOD_DSP_STATE* dspState, int index, float value)
{
    AudioEffectInstance* instance = nullptr;
    FMOD_RESULT result = InstanceOf(dspState, &instance);
    if (result != FMOD_OK)
        return result;
    const OrvelAudioEffectDefinition& definition = instance->description->definition;
    return definition.setFloatParameter ? Answer(definition.setFloatParameter(&instance->state, index, value)) : FMOD_OK;
}

FMOD_RESULT InternalGetParameter(FMOD_DSP_STATE* dspState, int index, float* value, char* valuestr)
{
    AudioEffectInstance* instance = nullptr;
    FMOD_RESULT result = InstanceOf(dspState, &instance);
    if (result != FMOD_OK)
        return result;
    const OrvelAudioEffectDefinition& definition = instance->description->definition;
    return definition.getFloatParameter ? Answer(definition.getFloatParameter(&instance->state, index, value, valuestr)) : FMOD_OK;
}

/// A counted description of source (its texts and parameter records copied);
/// null when the record is refused: parameters missing for a non-zero count,
/// or more of them than any effect has.
AudioEffectInternalDescription* BuildDescription(const OrvelAudioEffectDefinition& source, bool hostCallbacks)
{
    const uint32_t count = source.parameterCount;
    if (count > kMaxParameters || (count > 0 && !source.parameters))
        return nullptr;
    AudioEffectInternalDescription* description = ORVEL_NEW(AudioEffectInternalDescription, kMemAudio)();
    std::memset(description, 0, sizeof(*description));
    description->referenceCount = 1;
    // The plug-in's function pointers are copied along with the record, so its code has to stay
    // loaded while this description is in use. The parameters pointer still refers to the source
    // until it is replaced after the loop.
    description->definition = source;
    CopyText(description->definition.name, sizeof(description->definition.name), source.name, sizeof(source.name));
    // At least one slot is allocated, so an effect without parameters still gets real arrays.
    const size_t slots = count ? count : 1;
    description->parameters =
        static_cast<OrvelAudioParameterDefinition*>(ORVEL_CALLOC(kMemAudio, slots, sizeof(OrvelAudioParameterDefinition)));
    description->fmodParameters = static_cast<FMOD_DSP_PARAMETERDESC*>(ORVEL_CALLOC(kMemAudio, slots, sizeof(FMOD_DSP_PARAMETERDESC)));
    description->descriptions = static_cast<char**>(ORVEL_CALLOC(kMemAudio, slots, sizeof(char*)));
    for (uint32_t i = 0; i < count; ++i)
    {
        OrvelAudioParameterDefinition& parameter = description->parameters[i];
        parameter = source.parameters[i];
        CopyText(parameter.name, sizeof(parameter.name), source.parameters[i].name, sizeof(source.parameters[i].name));
        CopyText(parameter.unit, sizeof(parameter.unit), source.parameters[i].unit, sizeof(source.parameters[i].unit));
        // One copy of the text serves both the plug-in style record and the kit record. It is
        // owned by the descriptions array and must be freed only through it.
        description->descriptions[i] = DuplicateText(source.parameters[i].description);
        parameter.description = description->descriptions[i];
        FMOD_DSP_PARAMETERDESC& fmod = description->fmodParameters[i];
        fmod.min = parameter.min;
        fmod.max = parameter.max;
        fmod.defaultval = parameter.defaultValue;
        CopyText(fmod.name, sizeof(fmod.name), parameter.name, sizeof(parameter.name));
        CopyText(fmod.label, sizeof(fmod.label), parameter.unit, sizeof(parameter.unit));
        fmod.description = description->descriptions[i];
    }
    // The source array may be a constructor's local one, so the definition has to point at the
    // copy before this function returns.
    description->definition.parameters = description->parameters;
    FMOD_DSP_DESCRIPTION& fmod = description->fmod;
    CopyText(fmod.name, sizeof(fmod.name), description->definition.name, sizeof(description->definition.name));
    fmod.version = 0;
    fmod.channels = 0;
    // Without these the kit description has no callbacks. Such definitions carry a kit type, and
    // CreateDSP makes their instances by that type instead.
    if (hostCallbacks)
    {
        fmod.create = InternalCreate;
        fmod.release = InternalRelease;
        fmod.reset = InternalReset;
        fmod.read = InternalRead;
        fmod.setposition = InternalSetPosition;
        fmod.setparameter = InternalSetParameter;
        fmod.getparameter = InternalGetParameter;
    }
    fmod.numparameters = (int)count;
    fmod.paramdesc = description->fmodParameters;
    return description;
}

OrvelAudioEffectDefinition HostRecord(const char* name, uint32_t parameterCount, OrvelAudioParameterDefinition* parameters)
{
    OrvelAudioEffectDefinition record;
    // Zeroing leaves the flags and every callback empty, so a host record carries only its sizes,
    // name and parameters. The parameter array is borrowed, and BuildDescription copies it.
    std::memset(&record, 0, sizeof(record));
    record.size = sizeof(OrvelAudioEffectDefinition);
    record.parameterSize = sizeof(OrvelAudioParameterDefinition);
    record.parameterCount = parameterCount;
    record.parameters = parameters;
    CopyText(record.name, sizeof(record.name), name, std::strlen(name));
    return record;
}
}

AudioEffectInternalDefinition::AudioEffectInternalDefinition(const OrvelAudioEffectDefinition& definition, bool trackInstances)
    : m_TrackInstances(trackInstances)
{
    m_Description = BuildDescription(definition, true);
    // A refused record is reported only through m_Failed; CreateDSP then returns null, and the
    // registry scan discards the entry.
    m_Failed = m_Description == nullptr;
}

AudioEffectInternalDefinition::AudioEffectInternalDefinition(FMOD::System* system, FMOD_DSP_TYPE type)
    : m_Keep(true), m_FMODType(type), m_TrackInstances(true)
{
    // A temporary DSP, made only to read its name, parameters and defaults, and released once they
    // are in local buffers.
    FMOD::DSP* dsp = nullptr;
    if (!system || system->createDSPByType(type, &dsp) != FMOD_OK || !dsp)
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Instantiation of FMOD effect type %d failed", (int)type);
        DebugStringToFile(message, 0, __FILE__, __LINE__, 1);
        m_Failed = true;
        return;
    }
    int count = 0;
    dsp->getNumParameters(&count);
    // An out-of-range count does not fail the entry; it is registered with no parameters.
    if (count < 0 || (uint32_t)count > kMaxParameters)
        count = 0;
    char name[32] = {};
    dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    // Drops the kit's prefix, so "FMOD Echo" is registered as "Echo". Lookups by name must use the
    // short form.
    const char* shown = std::strncmp(name, "FMOD ", 5) == 0 ? name + 5 : name;
    dynamic_array<OrvelAudioParameterDefinition> parameters(kMemAudio);
    dynamic_array<char> texts(kMemAudio);
    // Each parameter gets 256 bytes, so parameter 3 starts at offset 768. The array is sized once
    // up front because the records keep pointers into it, which a later resize could invalidate;
    // the extra byte keeps it from being empty.
    texts.resize_uninitialized((size_t)count * 256 + 1);
    parameters.resize_uninitialized((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        OrvelAudioParameterDefinition& parameter = parameters[i];
        std::memset(&parameter, 0, sizeof(parameter));
        char* text = &texts[(size_t)i * 256];
        text[0] = '\0';
        dsp->getParameterInfo(i, parameter.name, parameter.unit, text, 256, &parameter.min, &parameter.max);
        // Terminators are forced at the end of each buffer, so the string comparisons and copies
        // that follow stay within bounds.
        text[255] = '\0';
        parameter.name[15] = parameter.unit[15] = '\0';
        // Nothing has been set on this fresh DSP, so its current value is the default.
        dsp->getParameter(i, &parameter.defaultValue, nullptr, 0);
        if (std::strcmp(parameter.unit, "hz") == 0)
            std::strcpy(parameter.unit, "Hz");
        parameter.description = text;
        ApplyDisplayRules(parameter);
    }
    dsp->release();
    // No callbacks: instances are made by type.
    m_Description = BuildDescription(HostRecord(shown, (uint32_t)count, count ? parameters.data() : nullptr), false);
    m_Failed = m_Description == nullptr;
}

AudioEffectInternalDefinition::AudioEffectInternalDefinition(const FMOD_DSP_DESCRIPTION& description)
{
    // A missing array, or a count that is not positive or exceeds the limit, yields zero
    // parameters rather than a refused definition: 2000 becomes 0, while 1024 is accepted.
    const int count = description.paramdesc && description.numparameters > 0 && (uint32_t)description.numparameters <= kMaxParameters
                          ? description.numparameters
                          : 0;
    dynamic_array<OrvelAudioParameterDefinition> parameters(kMemAudio);
    parameters.resize_uninitialized((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        OrvelAudioParameterDefinition& parameter = parameters[i];
        std::memset(&parameter, 0, sizeof(parameter));
        const FMOD_DSP_PARAMETERDESC& source = description.paramdesc[i];
        CopyText(parameter.name, sizeof(parameter.name), source.name, sizeof(source.name));
        CopyText(parameter.unit, sizeof(parameter.unit), source.label, sizeof(source.label));
        parameter.description = source.description;
        parameter.min = source.min;
        parameter.max = source.max;
        parameter.defaultValue = source.defaultval;
        ApplyDisplayRules(parameter);
    }
    char name[33] = {};
    CopyText(name, sizeof(name), description.name, sizeof(description.name));
    m_Description = BuildDescription(HostRecord(name, (uint32_t)count, count ? parameters.data() : nullptr), true);
    m_Failed = m_Description == nullptr;
}

AudioEffectInternalDefinition::~AudioEffectInternalDefinition()
{
    // Releasing a DSP runs its release callback, which unlinks the instance.
    while (m_Instances)
    {
        AudioEffectInstance* instance = m_Instances;
        FMOD::DSP* dsp = instance->dsp;
        // Unlinking here moves the head on, so the loop ends even if the release below does not
        // reach the callback.
        Unlink(instance);
        // The release callback frees the instance, so it must not be touched after this.
        if (dsp)
            dsp->release();
    }
    // Drops only the definition's own reference; instances that are still alive keep the
    // description until they are released.
    ReleaseDescription(m_Description);
}

FMOD::DSP* AudioEffectInternalDefinition::CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer,
                                                    OrvelAudioSpatializerData** spatializerData)
{
    if (!system || m_Failed)
        return nullptr;
    FMOD::DSP* dsp = nullptr;
    // Built-in types have no instance block: effectData, the side chain buffer and spatializerData
    // are ignored, and the DSP is not tracked, so the caller must release it.
    if (m_FMODType != 0)
        return system->createDSPByType(m_FMODType, &dsp) == FMOD_OK ? dsp : nullptr;
    if (!m_Description)
        return nullptr;
    // Zeroed memory matters here: the links, the previous tick and the spatializer pointer all
    // have to start empty.
    AudioEffectInstance* instance = static_cast<AudioEffectInstance*>(ORVEL_CALLOC(kMemAudio, 1, sizeof(AudioEffectInstance)));
    OrvelAudioEffectState& state = instance->state;
    state.size = sizeof(OrvelAudioEffectState);
    state.effectData = effectData;
    // Borrowed, as is effectData: releasing the instance does not free either, so both must
    // outlive the DSP.
    state.sideChainBuffer = sideChainBuffer;
    state.internal = &g_AudioMasterDSPInternal;
    state.hostVersion = kOrvelAudioEffectHostVersion;
    if (m_Description->definition.flags & kOrvelAudioEffectSideChainTarget)
        state.flags = kOrvelAudioEffectStateSideChainTarget;
    instance->description = m_Description;
    RetainDescription(m_Description);
    if (m_TrackInstances)
    {
        // At the end of the list.
        instance->owner = this;
        // Walks the links themselves, so an empty list and a filled one are handled alike: link
        // ends at m_Instances or at the last instance's next field, and that is where the new
        // instance is stored.
        AudioEffectInstance** link = &m_Instances;
        AudioEffectInstance* last = nullptr;
        while (*link)
        {
            last = *link;
            link = &(*link)->next;
        }
        instance->previous = last;
        *link = instance;
    }
    // The create callback can run inside createDSP and needs the instance by then. The description
    // is shared by all instances of this definition, so two calls on the same definition must not
    // overlap.
    m_Description->fmod.userdata = instance;
    const FMOD_RESULT result = system->createDSP(&m_Description->fmod, &dsp);
    m_Description->fmod.userdata = nullptr;
    if (result != FMOD_OK || !dsp)
    {
        // Undoes everything done so far: the list entry, the description reference, any
        // spatializer block and the instance itself.
        DestroyInstance(instance);
        return nullptr;
    }
    instance->dsp = dsp;
    // Written only when the effect has such a block; otherwise the caller's variable keeps its
    // value. The block belongs to the instance and is gone once the DSP is released.
    if (spatializerData && state.spatializerData)
        *spatializerData = state.spatializerData;
    return dsp;
}

int AudioMasterDSPProcessCallback(OrvelAudioEffectState*, float* inbuffer, float* outbuffer, unsigned int length, int inchannels, int)
{
    // The tick counts samples, so a block of 512 adds 512. The gap test in InternalRead relies on
    // this step matching the block length.
    __atomic_fetch_add(&g_AudioMasterDSPInternal.dspTick, (uint64_t)length, __ATOMIC_RELAXED);
    // When the kit processes in place there is nothing to copy, and memcpy must not be given
    // overlapping buffers. The output needs room for inchannels channels, as the output count is
    // ignored.
    if (inchannels > 0 && inbuffer != outbuffer)
        std::memcpy(outbuffer, inbuffer, sizeof(float) * length * (size_t)inchannels);
    return 0;
}

extern "C" bool OrvelAudioSupportsPositiveGains()
{
    return true;
}

// ---- the registry ----------------------------------------------------------------------

namespace
{
// Not owned here. While it is null, scans return nothing and registering a built-in type fails.
FMOD::System* s_EffectSystem = nullptr;
dynamic_array<AudioEffectInternalDefinition*>* s_Definitions = nullptr;
}

void SetAudioEffectSystem(FMOD::System* system)
{
    s_EffectSystem = system;
}

dynamic_array<AudioEffectInternalDefinition*>& GetAudioEffectInternalDefinitions()
{
    if (!s_Definitions)
    {
        s_Definitions = ORVEL_NEW(dynamic_array<AudioEffectInternalDefinition*>, kMemAudio)(kMemAudio);
        s_Definitions->reserve(1024);
    }
    return *s_Definitions;
}

AudioEffectInternalDefinition** GetAudioEffectDefinitions(int& count)
{
    count = 0;
    if (!s_EffectSystem)
        return nullptr;
    dynamic_array<AudioEffectInternalDefinition*>& registry = GetAudioEffectInternalDefinitions();
    // First half of a mark and sweep: plug-in entries start out as not kept and must be found
    // again below, while built-in types are kept outright.
    for (AudioEffectInternalDefinition* entry : registry)
        entry->m_Keep = entry->m_FMODType != 0;
    const int plugins = PluginsGetCount();
    for (int plugin = 0; plugin < plugins; ++plugin)
    {
        OrvelAudioEffectDefinition** definitions = nullptr;
        const int offered = GetAudioEffectDefinitions(plugin, &definitions);
        for (int i = 0; i < offered && definitions; ++i)
        {
            const OrvelAudioEffectDefinition* definition = definitions[i];
            if (!definition)
                continue;
            char name[33] = {};
            // Cut and terminated the same way as the stored names, so the comparison is reliable
            // even if the plug-in's name fills its field.
            CopyText(name, sizeof(name), definition->name, sizeof(definition->name));
            bool known = false;
            for (AudioEffectInternalDefinition* entry : registry)
                if (std::strcmp(entry->GetName(), name) == 0)
                {
                    entry->m_Keep = true;  // the first definition of a name stays
                    known = true;
                    break;
                }
            if (known)
                continue;
            // Tracked, so that dropping the entry in a later scan also releases the DSPs still
            // running on it.
            AudioEffectInternalDefinition* entry = ORVEL_NEW(AudioEffectInternalDefinition, kMemAudio)(*definition, true);
            if (entry->m_Failed)
            {
                ORVEL_DELETE(entry, kMemAudio);
                continue;
            }
            entry->m_Keep = true;
            registry.push_back(entry);
        }
    }
    for (size_t i = 0; i < registry.size();)
    {
        if (registry[i]->m_Keep)
        {
            ++i;
            continue;
        }
        ORVEL_DELETE(registry[i], kMemAudio);
        // The last entry fills the gap and the index stays put, so the moved entry is checked too.
        // If A goes from A, B, C, the list becomes C, B and C is examined next. Registry order can
        // therefore change between scans.
        registry[i] = registry.back();
        registry.pop_back();
    }
    count = (int)registry.size();
    // This is the registry's own storage, so the pointer holds only until the registry next
    // changes. A later scan may also destroy entries that callers still hold.
    return count ? registry.data() : nullptr;
}

AudioEffectInternalDefinition* GetAudioEffectDefinition(const char* name, AudioEffectInternalDefinition** definitions, int count)
{
    if (!name)
        return nullptr;
    // The scan fills in count as well, so the loop below covers the whole registry. With audio
    // disabled it leaves null and 0, and the lookup returns null.
    if (!definitions || count == 0)
        definitions = GetAudioEffectDefinitions(count);
    for (int i = 0; i < count && definitions; ++i)
        if (std::strcmp(definitions[i]->GetName(), name) == 0)
            return definitions[i];
    return nullptr;
}

void GetAudioSpatializerDefinitions(dynamic_array<AudioEffectInternalDefinition*>& out)
{
    int count = 0;
    // This rescans the plug-ins, so entry pointers obtained earlier may no longer be valid
    // afterwards.
    AudioEffectInternalDefinition** definitions = GetAudioEffectDefinitions(count);
    for (int i = 0; i < count; ++i)
    {
        const OrvelAudioEffectDefinition* definition = definitions[i]->GetDefinition();
        if (definition && (definition->flags & kOrvelAudioEffectSpatializer))
            out.push_back(definitions[i]);
    }
}

AudioEffectInternalDefinition* RegisterAudioEffectType(FMOD_DSP_TYPE type)
{
    // SetAudioEffectSystem must have been called before; with a null system the entry fails and
    // null is returned. Names are not checked here, so registering a type twice adds two entries.
    AudioEffectInternalDefinition* entry = ORVEL_NEW(AudioEffectInternalDefinition, kMemAudio)(s_EffectSystem, type);
    if (entry->m_Failed)
    {
        ORVEL_DELETE(entry, kMemAudio);
        return nullptr;
    }
    GetAudioEffectInternalDefinitions().push_back(entry);
    return entry;
}

void CleanupAudioEffectDefinitions()
{
    if (!s_Definitions)
        return;
    // Destroying an entry releases its tracked DSPs, so this has to run while the kit system still
    // exists.
    for (AudioEffectInternalDefinition* entry : *s_Definitions)
        ORVEL_DELETE(entry, kMemAudio);
    ORVEL_DELETE(s_Definitions, kMemAudio);
    // Back to null, so a second clean-up does nothing and the next access builds a fresh registry.
    s_Definitions = nullptr;
}
