// What a procedural material does at run time: waking, the script operations
// on its inputs, rebuilds, clones, animation and reloads. Every operation runs
// on the main thread; the procedural-texture thread only sees copies.

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/SubstanceSystem.h"

namespace
{
// The single-component type is tested apart from the two-to-four-component range.
// Callback_SetSubstanceInput rounds the types accepted here to whole numbers.
bool IsIntegerSubstanceInputType(int type)
{
    return type == kSubstanceInputInteger || (type >= kSubstanceInputInteger2 && type <= kSubstanceInputInteger4);
}

bool IsFloatSubstanceInputType(int type)
{
    return type >= kSubstanceInputFloat1 && type <= kSubstanceInputFloat4;
}

// With these behaviors a changed input also sets kProceduralInputChangedSinceLoad on the material.
bool IsCachingBehavior(int behavior)
{
    return behavior == kProceduralCache || behavior == kProceduralDoNothingAndCache;
}

// Lazy materials are not queued when they wake. They generate only once a rebuild is asked for,
// which is why RebuildClone has to flag them separately.
bool IsLazyBehavior(int behavior)
{
    return behavior == kProceduralDoNothing || behavior == kProceduralDoNothingAndCache;
}
} // namespace

// ---------------------------------------------------------------------------
// Waking

void ProceduralMaterial::AwakeDependencies(bool)
{
    // A material without textures has nothing to generate, so it counts as broken and
    // AwakeFromLoad will not queue it. Clone passes through here as well, because it wakes its new
    // object before filling it.
    if (m_Textures.empty())
    {
        m_Data.m_Flags |= kProceduralBroken;
        return;
    }
    SubstanceArchive* package = m_SubstancePackage;
    // The reference no longer resolves, so it is replaced by an empty one.
    if (package == nullptr)
        m_SubstancePackage = PPtr<SubstanceArchive>();
    SubstanceArchiveData* archive = package != nullptr ? package->GetArchiveData() : nullptr;
    // Only kProceduralBakeAndDiscard can do without an archive, since it shows baked pixels and
    // generates nothing. In that case a null archive is stored below.
    if (archive == nullptr && m_Data.m_LoadingBehavior != kProceduralBakeAndDiscard)
    {
        m_Data.m_Flags |= kProceduralBroken;
        return;
    }
    m_Data.SetArchiveData(archive);

    // Counts image inputs only, so m_TextureInputs[k] belongs to the k-th image input and not to
    // input k. With inputs float, image, float, image, the images get slots 0 and 1.
    // SetSubstanceTexture relies on this numbering.
    size_t imageIndex = 0;
    for (SubstanceInput& input : m_Data.m_Inputs)
    {
        if (input.internalType != kSubstanceInputImage)
            continue;
        Texture2D* texture = input.value.texture;
        if (texture == nullptr)
            input.value.texture = PPtr<Texture2D>();
        // The list grows on demand and is not shortened here. A missing texture still takes its
        // slot, with ID 0, so later images keep their positions.
        if (imageIndex >= m_Data.m_TextureInputs.size())
            m_Data.m_TextureInputs.resize(imageIndex + 1);
        m_Data.m_TextureInputs[imageIndex].textureID = texture != nullptr ? texture->GetInstanceID() : 0;
        ++imageIndex;
    }

    // m_Data.m_Textures holds a copy of each texture's data at the same index as its reference in
    // m_Textures. The copies go stale when a reference is replaced, so this method must run again
    // after that.
    m_Data.m_Textures.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i];
        // One missing texture breaks the whole material. The loop stops here, so the textures
        // after it are neither copied nor given an owner.
        if (texture == nullptr)
        {
            m_Textures[i] = TextureReference();
            m_Data.m_Textures[i] = ProceduralTextureData();
            m_Data.m_Flags |= kProceduralBroken;
            return;
        }
        m_Data.m_Textures[i] = texture->GetProceduralData();
        // SetOwner keeps an owner that is already set, so a clone that still shares its source's
        // textures does not take them over.
        texture->SetOwner(this);
    }
}

// Completes alpha source UIDs whose upper 32 bits are zero, taking those bits from the first
// texture whose Type equals AlphaSource. With m_AlphaSourceUID 0x5 and a source UID of
// 0x700000003, the result is 0x700000005. It edits the copies in m_Data, so AwakeDependencies must
// have filled them first.
void ProceduralMaterial::FixAlphaSourcesUIDs()
{
    for (ProceduralTextureData& texture : m_Data.m_Textures)
    {
        if (texture.AlphaSource == 0 || (texture.m_AlphaSourceUID >> 32) != 0)
            continue;
        for (const ProceduralTextureData& source : m_Data.m_Textures)
        {
            if (source.Type == texture.AlphaSource)
            {
                texture.m_AlphaSourceUID = (texture.m_AlphaSourceUID & 0xFFFFFFFFull) | (source.m_SubstanceTextureUID & 0xFFFFFFFF00000000ull);
                break;
            }
        }
    }
}

void ProceduralMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // AwakeDependencies must come before the queueing decision below, because it sets the broken
    // flag that IsBroken is asked about, and before FixAlphaSourcesUIDs, which works on the copies
    // it makes.
    Super::AwakeFromLoad(mode);
    m_Data.m_MaterialID = GetInstanceID();
    AwakeDependencies(false);
    FixAlphaSourcesUIDs();

    SubstanceSystem* system = GetSubstanceSystemPtr();
    const int behavior = m_Data.m_LoadingBehavior;
    // Baked-and-discarded materials keep their baked pixels: nothing is queued.
    if (!IsLazyBehavior(behavior) && !IsBroken() && behavior != kProceduralBakeAndDiscard)
    {
        // The count is set before the system receives the material, so the material already reads
        // as busy when it is queued.
        m_BusyCount = 1;
        if (system != nullptr)
            system->QueueSubstance(this, false);
    }
    // Creation is announced for lazy, baked and broken materials too, not just for those queued
    // above.
    if (system != nullptr)
        system->NotifySubstanceCreation(this);
}

// ---------------------------------------------------------------------------
// Inputs

SubstanceInput* ProceduralMaterial::FindSubstanceInput(const std::string& name)
{
    // Linear search in which the first match wins if names repeat. The result points into
    // m_Inputs, so it is valid only until that vector is resized or reassigned, as SetData does.
    for (SubstanceInput& input : m_Data.m_Inputs)
        if (name == input.name.c_str())
            return &input;
    return nullptr;
}

const SubstanceInput* ProceduralMaterial::FindSubstanceInput(const std::string& name) const
{
    // Casting const away is harmless here because the search does not modify the material, and the
    // result becomes const again on return.
    return const_cast<ProceduralMaterial*>(this)->FindSubstanceInput(name);
}

bool ProceduralMaterial::HasSubstanceProperty(const std::string& name) const
{
    return FindSubstanceInput(name) != nullptr;
}

std::vector<std::string> ProceduralMaterial::GetSubstanceProperties() const
{
    std::vector<std::string> names;
    for (const SubstanceInput& input : m_Data.m_Inputs)
        names.push_back(input.name.c_str());
    return names;
}

namespace
{
/// Hands a value to the system, or applies it directly without one.
void QueueSubstanceValue(ProceduralMaterial* material, SubstanceInput* input, SubstanceValue& value)
{
    // With a system present the value goes through its queue, and whether the material is broken
    // is not checked here. Without one the value is applied at once, and
    // Callback_SetSubstanceInput may round or clamp it in place.
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->QueueInput(material, input, value);
    else if (!material->IsBroken())
        material->Callback_SetSubstanceInput(input, value);
}
} // namespace

bool ProceduralMaterial::GetSubstanceBoolean(const std::string& name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    return input != nullptr && input->value.scalar[0] > 0.5f;
}

void ProceduralMaterial::SetSubstanceBoolean(const std::string& name, bool value)
{
    SetSubstanceFloat(name, value ? 1.0f : 0.0f);
}

// An unknown name reads as 0, the same as an input that holds 0. HasSubstanceProperty tells the
// two apart.
float ProceduralMaterial::GetSubstanceFloat(const std::string& name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    return input != nullptr ? input->value.scalar[0] : 0.0f;
}

// The value travels as a full vector with zeros behind it. On an input with three components,
// setting 0.7 therefore passes 0.7, 0, 0 and replaces the second and third components too.
void ProceduralMaterial::SetSubstanceFloat(const std::string& name, float value)
{
    SetSubstanceVector(name, Vector4f(value, 0.0f, 0.0f, 0.0f));
}

Vector4f ProceduralMaterial::GetSubstanceVector(const std::string& name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    if (input == nullptr)
        return Vector4f();
    return Vector4f(input->value.scalar[0], input->value.scalar[1], input->value.scalar[2], input->value.scalar[3]);
}

// An unknown name is ignored. All four components are passed on whatever the input's type, and
// Callback_SetSubstanceInput later uses only as many as that type has.
void ProceduralMaterial::SetSubstanceVector(const std::string& name, const Vector4f& value)
{
    SubstanceInput* input = FindSubstanceInput(name);
    if (input == nullptr)
        return;
    SubstanceValue substanceValue;
    for (int i = 0; i < 4; ++i)
        substanceValue.scalar[i] = value[i];
    QueueSubstanceValue(this, input, substanceValue);
}

ColorRGBAf ProceduralMaterial::GetSubstanceColor(const std::string& name) const
{
    const Vector4f v = GetSubstanceVector(name);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

void ProceduralMaterial::SetSubstanceColor(const std::string& name, const ColorRGBAf& value)
{
    SetSubstanceVector(name, Vector4f(value.r, value.g, value.b, value.a));
}

// Returns the position in enumValues, not the stored value. With items 10, 20, 30 and a stored 20
// the result is 1. Both an unknown name and a stored value that matches no item give -1.
int ProceduralMaterial::GetSubstanceEnum(const std::string& name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    if (input == nullptr)
        return -1;
    const int value = (int)input->value.scalar[0];
    for (size_t i = 0; i < input->enumValues.size(); ++i)
        if (input->enumValues[i].value == value)
            return (int)i;
    return -1;
}

// The inverse of GetSubstanceEnum: it takes a position and queues the value of that item. With
// items 10, 20, 30, index 2 queues 30. An index outside the list leaves the input as it is.
void ProceduralMaterial::SetSubstanceEnum(const std::string& name, int index)
{
    SubstanceInput* input = FindSubstanceInput(name);
    if (input == nullptr || index < 0 || index >= (int)input->enumValues.size())
        return;
    SubstanceValue value;
    value.scalar[0] = (float)input->enumValues[(size_t)index].value;
    QueueSubstanceValue(this, input, value);
}

// The type is checked first, so an input that is not an image yields null instead of whatever its
// texture field holds.
Texture2D* ProceduralMaterial::GetSubstanceTexture(const std::string& name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    if (input == nullptr || input->internalType != kSubstanceInputImage)
        return nullptr;
    return input->value.texture;
}

void ProceduralMaterial::SetSubstanceTexture(const std::string& name, Texture2D* texture)
{
    // Counts the texture properties ahead of the wanted one to find its slot in m_TextureInputs.
    // For a float followed by textures A and B, setting B gives slot 1. This is why the loop is
    // written out here instead of calling FindSubstanceInput.
    size_t textureIndex = 0;
    SubstanceInput* found = nullptr;
    for (SubstanceInput& input : m_Data.m_Inputs)
    {
        if (name == input.name.c_str())
        {
            found = &input;
            break;
        }
        if (input.type == kSubstancePropertyTexture)
            ++textureIndex;
    }
    // AwakeDependencies creates the slots, so a texture property without one yet is left alone.
    if (found == nullptr || found->type != kSubstancePropertyTexture || textureIndex >= m_Data.m_TextureInputs.size())
        return;
    // The slot gets the new ID immediately, while the input's own value goes through the queue. ID
    // 0 stands for no texture.
    m_Data.m_TextureInputs[textureIndex].textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    SubstanceValue value;
    value.texture = SubstancePPtr<Texture2D>(texture != nullptr ? texture->GetInstanceID() : 0);
    QueueSubstanceValue(this, found, value);
}

bool ProceduralMaterial::IsSubstancePropertyCached(const std::string& name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    return input != nullptr && (input->flags & kSubstanceInputCached) != 0;
}

// Only the input's flag changes. Nothing is queued or rebuilt, and an unknown name is ignored.
void ProceduralMaterial::CacheSubstanceProperty(const std::string& name, bool cached)
{
    SubstanceInput* input = FindSubstanceInput(name);
    if (input == nullptr)
        return;
    if (cached)
        input->flags |= kSubstanceInputCached;
    else
        input->flags &= ~(uint32_t)kSubstanceInputCached;
}

// Clears the flag on all inputs first, so none is still marked as cached when the system is asked
// to clear this material's cache.
void ProceduralMaterial::ClearCache()
{
    for (SubstanceInput& input : m_Data.m_Inputs)
        input.flags &= ~(uint32_t)kSubstanceInputCached;
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->QueryClearCache(this);
}

// Brings the value into the form the input accepts, stores it if it differs, and reloads the
// material if its size and seed were treated as constant. The value is corrected in place, so the
// caller sees the clamped result.
void ProceduralMaterial::Callback_SetSubstanceInput(SubstanceInput* input, SubstanceValue& value)
{
    if (input == nullptr)
        return;
    const int count = GetSubstanceInputComponentCount(input->internalType);
    const bool integer = IsIntegerSubstanceInputType(input->internalType);
    // An enum takes only values from its item list, and anything else falls back to the first
    // item. With items 1 and 4, a value of 3 becomes 1. An enum without items is handled like a
    // plain number in the branch below.
    if (input->type == kSubstancePropertyEnum && !input->enumValues.empty())
    {
        const int wanted = TruncateSubstanceScalar(value.scalar[0]);
        bool matched = false;
        for (const SubstanceEnumItem& item : input->enumValues)
            matched = matched || item.value == wanted;
        if (!matched)
            value.scalar[0] = (float)input->enumValues[0].value;
    }
    else if (count > 0)
    {
        // Limits apply only to inputs flagged as having a range. Without the flag, integers are
        // still rounded while floats are kept as given.
        const bool clamp = (input->flags & kSubstanceInputHasRange) != 0;
        for (int i = 0; i < count; ++i)
        {
            float& x = value.scalar[i];
            if (clamp && integer)
            {
                // Adding one half before truncating rounds to the nearest whole number. With a
                // range of 0 to 2, an input of 2.6 becomes 3.1, then 3, and is finally limited to
                // 2.
                const int v = TruncateSubstanceScalar(x + 0.5f);
                const int low = TruncateSubstanceScalar(input->minimum);
                x = (float)(v < low ? low : std::min(v, TruncateSubstanceScalar(input->maximum)));
            }
            else if (clamp && IsFloatSubstanceInputType(input->internalType))
            {
                // A NaN takes the minimum rather than passing the range test.
                x = !(x >= input->minimum) ? input->minimum : std::min(x, input->maximum);
            }
            else if (integer)
            {
                x = (float)TruncateSubstanceScalar(x + 0.5f);
            }
        }
    }

    // Assigning a texture counts as a change even if it is the same one. Numbers are compared byte
    // by byte over the components the type has, so 0.0 and -0.0 differ.
    bool changed = false;
    if (input->type == kSubstancePropertyTexture)
    {
        input->value.texture = value.texture;
        changed = true;
    }
    else if (count > 0 && std::memcmp(input->value.scalar, value.scalar, sizeof(float) * (size_t)count) != 0)
    {
        std::memcpy(input->value.scalar, value.scalar, sizeof(float) * (size_t)count);
        changed = true;
    }
    if (changed)
    {
        input->flags |= kSubstanceInputModified;
        if (IsCachingBehavior(m_Data.m_LoadingBehavior))
            m_Data.m_Flags |= kProceduralInputChangedSinceLoad;
    }

    // The loaded data was built with fixed size and seed, so setting one of these inputs means
    // loading again, even if the value stayed the same. The flag is cleared first, which makes
    // this happen only once.
    if (HasFlag(kProceduralConstSizeAndSeed) && IsSubstanceSizeOrSeedInput(*input))
    {
        m_Data.m_Flags &= ~(uint32_t)kProceduralConstSizeAndSeed;
        // Clean drops the archive pointer along with the substance data, so the archive must be
        // set again before loading is queued. It also marks all inputs to be pushed again.
        Clean();
        SubstanceArchive* package = m_SubstancePackage;
        m_Data.SetArchiveData(package != nullptr ? package->GetArchiveData() : nullptr);
        SubstanceSystem* system = GetSubstanceSystemPtr();
        if (system != nullptr && !IsLazyBehavior(m_Data.m_LoadingBehavior))
            system->QueueLoading(this);
    }
}

// Writes the size straight into the "$outputsize" input, bypassing the queue and the modified
// flag. No rebuild starts here, so the caller has to ask for one.
void ProceduralMaterial::SetSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
    if (SubstanceInput* input = FindSubstanceInput("$outputsize"))
    {
        input->value.scalar[0] = (float)width;
        input->value.scalar[1] = (float)height;
    }
}

// The cast resolves the reference, so an ID whose texture cannot be found counts as no image.
bool ProceduralMaterial::HasNonVoidImageInput() const
{
    for (const SubstanceInput& input : m_Data.m_Inputs)
        if (input.type == kSubstancePropertyTexture && (Texture2D*)input.value.texture != nullptr)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Rebuilds

void ProceduralMaterial::RebuildTextures()
{
    // Baked materials generate nothing and so do not raise the busy count.
    const bool baked = m_Data.m_LoadingBehavior == kProceduralBakeAndDiscard;
    if (!baked)
        ++m_BusyCount;
    // Tested before the early return for baked materials, because a baked clone must also reach
    // RebuildClone to get textures of its own. RebuildClone queues loading itself, so the normal
    // queueing below is skipped.
    if (HasFlag(kProceduralCloneFirstRebuild))
    {
        RebuildClone();
        return;
    }
    if (baked)
        return;
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->QueueSubstance(this, false);
}

// Queues the rebuild as usual and then blocks until the system has finished with this material.
// Without a system nothing is queued and nothing is waited for.
void ProceduralMaterial::RebuildTexturesImmediately()
{
    RebuildTextures();
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->WaitFinished(this);
}

void ProceduralMaterial::SetProceduralProcessorUsage(ProceduralProcessorUsage usage)
{
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->SetProcessorUsage(usage);
}

ProceduralProcessorUsage ProceduralMaterial::GetProceduralProcessorUsage()
{
    SubstanceSystem* system = GetSubstanceSystemPtr();
    return system != nullptr ? system->GetProcessorUsage() : kProceduralProcessorUsageOne;
}

// Empties the queue for all materials, not just one. The cast selects the WaitFinished overload
// that takes a LoadProgress instead of a material.
void ProceduralMaterial::StopProcessing(bool wait)
{
    SubstanceSystem* system = GetSubstanceSystemPtr();
    if (system == nullptr)
        return;
    system->ClearProcessingQueue();
    if (wait)
        system->WaitFinished((LoadProgress*)nullptr);
}

// The clone shares its source's textures until its first rebuild, when RebuildClone gives it
// copies. That keeps cloning cheap for materials that are never changed.
ProceduralMaterial* ProceduralMaterial::Clone()
{
    ProceduralMaterial* clone = static_cast<ProceduralMaterial*>(
        Object::Produce(ClassTraits_ProceduralMaterial::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The new object is woken while still empty, so AwakeDependencies finds no textures and marks
    // it broken. The flag assignment below overwrites that mark and must therefore stay after this
    // call.
    clone->Reset();
    clone->AwakeFromLoad((AwakeFromLoadMode)4);
    clone->m_SubstancePackage = m_SubstancePackage;
    clone->m_Data.m_PrototypeName = m_Data.m_PrototypeName;
    clone->m_Width = m_Width;
    clone->m_Height = m_Height;
    clone->m_GenerateMipmaps = m_GenerateMipmaps;
    clone->m_Textures = m_Textures;
    clone->m_AnimationUpdateRate = m_AnimationUpdateRate;
    clone->m_Data.m_Inputs = m_Data.m_Inputs;
    // Takes over the source's flags except kProceduralConstSizeAndSeed, so the clone's size and
    // seed start out as changeable. kProceduralCloneFirstRebuild sends its first RebuildTextures
    // to RebuildClone.
    clone->m_Data.m_Flags = (m_Data.m_Flags & ~(uint32_t)(kProceduralCloneFirstRebuild | kProceduralConstSizeAndSeed | kProceduralClone))
        | kProceduralClone | kProceduralCloneFirstRebuild;
    clone->m_Data.SetArchiveData(m_Data.m_ArchiveData);
    clone->m_Data.m_LoadingBehavior = m_Data.m_LoadingBehavior;
    clone->m_BusyCount = 0;
    // Runs a second time now that package, inputs and textures are in place, to fill the clone's
    // copies in m_Data.
    clone->AwakeDependencies(false);
    return clone;
}

void ProceduralMaterial::RebuildClone()
{
    // Cleared before anything else so that later rebuilds take the normal path. A baked clone in a
    // playing world stops right after this and goes on using the source's textures.
    m_Data.m_Flags &= ~(uint32_t)kProceduralCloneFirstRebuild;
    if (IsWorldPlaying() && m_Data.m_LoadingBehavior == kProceduralBakeAndDiscard)
        return;
    for (TextureReference& reference : m_Textures)
    {
        // Swaps each shared texture for a copy owned by this material. A missing texture becomes
        // ID 0, which AwakeDependencies then treats as broken.
        ProceduralTexture* texture = reference;
        ProceduralTexture* clone = texture != nullptr ? texture->Clone(this) : nullptr;
        reference = SubstancePPtr<ProceduralTexture>(clone != nullptr ? clone->GetInstanceID() : 0);
    }
    for (SubstanceInput& input : m_Data.m_Inputs)
        input.flags |= kSubstanceInputNeedsPush;
    // Must follow the swap, so that the copies in m_Data describe the new textures and no longer
    // the source's.
    AwakeDependencies(false);
    // Lazy materials do not generate on loading alone. A rebuild was explicitly requested here, so
    // the flag asks for generation once linking is done.
    if (IsLazyBehavior(m_Data.m_LoadingBehavior))
        m_Data.m_Flags |= kProceduralGenerateAfterLink;
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->QueueLoading(this);
}

void ProceduralMaterial::UpdateAnimation(float time)
{
    // A rate below 1 turns animation off.
    if (m_AnimationUpdateRate < 1)
        return;
    // The rate is in milliseconds. With a rate of 500 and a last update at 2.0, a time of 2.3 is
    // skipped and 2.6 goes through. A time before the last update also goes through, so a clock
    // that was reset does not stall the animation.
    if (m_LastAnimationTime <= time && time <= m_LastAnimationTime + (float)m_AnimationUpdateRate / 1000.0f)
        return;
    m_LastAnimationTime = time;
    // The time is queued before the rebuild that should use it. A material without a "$time" input
    // is still rebuilt.
    if (SubstanceInput* input = FindSubstanceInput("$time"))
    {
        SubstanceValue value;
        value.scalar[0] = time;
        QueueSubstanceValue(this, input, value);
    }
    RebuildTextures();
}

// Replaces the data but keeps the current input values. They are matched by position, not by name:
// with five old and three new inputs, the first three values are carried over.
void ProceduralMaterial::SetData(const ProceduralMaterialData& data)
{
    const std::vector<SubstanceInput> kept = m_Data.m_Inputs;
    m_Data.CopyFromData(data);
    const size_t common = std::min(kept.size(), m_Data.m_Inputs.size());
    for (size_t i = 0; i < common; ++i)
    {
        std::memcpy(m_Data.m_Inputs[i].value.scalar, kept[i].value.scalar, sizeof(kept[i].value.scalar));
        m_Data.m_Inputs[i].value.texture = kept[i].value.texture;
    }
    // Synchronized last, after the kept values have replaced those that came with the new data.
    m_Data.SyncMaterial(this);
}

void ProceduralMaterial::Clean()
{
    // The image input registration is looked up by the handle inside the substance data, so it has
    // to be removed before that data is let go. A second call finds null and skips this part.
    if (m_Data.m_SubstanceData != nullptr)
    {
        if (SubstanceSystem* system = GetSubstanceSystemPtr())
            system->RemoveMaterialWithImageInput(m_Data.m_SubstanceData->handle, GetInstanceID());
        m_Data.SetSubstanceData(nullptr);
    }
    m_Data.SetArchiveData(nullptr);
    // Whatever is loaded next knows none of the current values, so all inputs are marked to be
    // pushed again.
    for (SubstanceInput& input : m_Data.m_Inputs)
        input.flags |= kSubstanceInputNeedsPush;
}

void ProceduralMaterial::MainThreadCleanup()
{
    Super::MainThreadCleanup();
    Clean();
    SubstanceSystem* system = GetSubstanceSystemPtr();
    // The animated list is keyed by instance ID, so the entry is removed while this object still
    // exists.
    if (system != nullptr && HasFlag(kProceduralAnimated))
        system->RemoveFromAnimatedSubstanceList(GetInstanceID());
}

void ProceduralMaterial::ReloadAll(bool unload, bool reload)
{
    // Instance IDs are collected instead of pointers, and each one is resolved just before use, so
    // an object that is gone by then is skipped.
    dynamic_array<int> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(ClassTraits_ProceduralMaterial::kClassID, ids, false);
    if (ids.empty())
        return;
    SubstanceSystem* system = GetSubstanceSystemPtr();
    // Lets running work finish first, so that no result arrives while textures are being
    // invalidated and unloaded.
    if (system != nullptr)
        system->WaitFinished((LoadProgress*)nullptr);
    for (int id : ids)
    {
        ProceduralMaterial* material = dynamic_cast<ProceduralMaterial*>(Object::IDToPointer(id));
        if (material == nullptr)
            continue;
        bool rebuild = reload;
        if (unload)
        {
            for (TextureReference& reference : material->m_Textures)
            {
                ProceduralTexture* texture = reference;
                if (texture == nullptr)
                    continue;
                // Only baked or generated textures have content worth restoring. One in another
                // state, such as the placeholder, stays loaded and turns off the rebuild for its
                // whole material, though the remaining textures are still unloaded.
                const int state = texture->GetGenerationState();
                if (state != kProceduralTextureBaked && state != kProceduralTextureGenerated)
                {
                    rebuild = false;
                    continue;
                }
                // Invalidate resets the remembered size and format, so the next generated result
                // is uploaded as a new texture instead of updating the old one.
                texture->Invalidate();
                texture->UnloadFromGfxDevice(false);
            }
            material->m_Data.m_Flags |= kProceduralReloaded;
        }
        if (rebuild && reload)
        {
            // Baked materials do not generate, so their textures upload their stored pixels or
            // read them back from disk.
            if (material->m_Data.m_LoadingBehavior == kProceduralBakeAndDiscard)
            {
                for (TextureReference& reference : material->m_Textures)
                    if (ProceduralTexture* texture = reference)
                        texture->UploadToGfxDevice();
            }
            else
            {
                // Marks all inputs to be pushed again, so the regenerated textures reflect the
                // current values.
                for (SubstanceInput& input : material->m_Data.m_Inputs)
                    input.flags |= kSubstanceInputNeedsPush;
                material->RebuildTextures();
            }
        }
    }
    // Returns only after the rebuilds queued above are done.
    if (system != nullptr)
        system->WaitFinished((LoadProgress*)nullptr);
}
