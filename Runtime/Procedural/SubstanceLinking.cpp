// Linking the packages of the procedural materials that wait in the same frame
// into one linked substance, on the procedural-texture thread.

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/SubstanceArchive.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Runtime/Serialize/ObjectFileNote.h"

// Turns a batch of waiting materials into one block of linked kit data with one kit handle that
// they share. PackSubstances drives it: it pushes the packages into a linker, has
// ProceduralShuffleOutputs build the outputs that the engine textures read, links, and then finds
// the inputs again by identifier. A texture UID holds the package's own UID in its high half and
// the UID for the current link in its low half. m_PackedSubstance names the material being pushed,
// because the collision callback gets no user pointer and has to know whose UIDs to renumber.
ProceduralMaterialData* ProceduralMaterial::m_PackedSubstance = nullptr;

namespace
{
const unsigned kSubstanceLinkerApiVersion = 0x10001;
const unsigned kSubstanceLinkerOption = 19;

// The high half stays as the package gave it: for 0x0000001000009001 this returns 0x10, and
// ShuffledUIDOf returns 0x9001.
uint32_t PackageUIDOf(uint64_t uid)
{
    return (uint32_t)(uid >> 32);
}

uint32_t ShuffledUIDOf(uint64_t uid)
{
    return (uint32_t)uid;
}

// Leaves the package half alone, since PackSubstances restores the low half from it at the start
// of the next link.
void SetLowHalf(uint64_t& uid, uint32_t low)
{
    uid = (uid & 0xFFFFFFFF00000000ull) | low;
}

void LinkError(const char* message, const ProceduralMaterialData* data)
{
    ErrorStringObject(message, data != nullptr ? data->m_MaterialID : 0);
}

/// A failure of the package itself: the material as context, and the file
/// the archive was read from named, for a damaged package to be found.
void PackageError(const char* message, const ProceduralMaterialData& data, const SubstanceArchiveData& archive)
{
    LinkError((message + FileNote(archive.m_FilePath)).c_str(), &data);
}

// A format that is not listed falls back to raw output, so supporting another kit format needs its
// own case here.
unsigned SubstanceKitOutputFormat(TextureFormat format)
{
    switch ((int)format)
    {
        case 10: return Substance_OutFormat_DXT1;
        case 12: return Substance_OutFormat_DXT5;
        case 32:
        case 33: return 7;
        case 34: return 11;
        default: return Substance_OutFormat_Raw;
    }
}

/// A linker context with the collision callback and a handle on it; false
/// (nothing left behind) on failure.
bool OpenSubstanceLinker(SubstanceLinkerContext_*& context, SubstanceLinkerHandle_*& handle)
{
    // Null marks what does not exist; the failure paths below set the pointers back to it, and
    // CloseSubstanceLinker tests for it.
    context = nullptr;
    handle = nullptr;
    if (substanceLinkerContextInit(&context, kSubstanceLinkerApiVersion, kSubstanceLinkerOption) != 0)
    {
        context = nullptr;
        return false;
    }
    // The handle is created only if the callback was accepted, as || stops at the first failure.
    // Whichever call failed, just the context is left to release.
    if (substanceLinkerContextSetCallback(context, Substance_Callback_LinkerUIDCollision,
                                          (void*)&ProceduralMaterial::ProceduralHandleUIDConflict)
            != 0
        || substanceLinkerHandleInit(&handle, context) != 0)
    {
        handle = nullptr;
        substanceLinkerContextRelease(context);
        context = nullptr;
        return false;
    }
    return true;
}

void CloseSubstanceLinker(SubstanceLinkerContext_*& context, SubstanceLinkerHandle_*& handle)
{
    // The handle was created on the context, so it goes first.
    if (handle != nullptr)
        substanceLinkerHandleRelease(handle);
    if (context != nullptr)
        substanceLinkerContextRelease(context);
    handle = nullptr;
    context = nullptr;
}

/// Learns the package UIDs of the inputs of a material stored without them.
bool LearnSubstanceInputIdentifiers(ProceduralMaterialData& data, const void* package, size_t size)
{
    // A linker of its own links the package by itself, so no other package can cause a renumbering
    // and the identifiers read back are the package's own. The linker of the batch is not
    // involved.
    SubstanceLinkerContext_* context;
    SubstanceLinkerHandle_* linker;
    if (!OpenSubstanceLinker(context, linker))
        return false;
    const void* linked = nullptr;
    size_t linkedSize = 0;
    const bool ok = substanceLinkerHandlePushAssemblyMemory(linker, package, (uint32_t)size) == 0
        && substanceLinkerHandleLink(linker, &linked, &linkedSize) == 0;
    if (ok)
    {
        SubstanceSystem* system = GetSubstanceSystemPtr();
        SubstanceHandle_* handle = nullptr;
        if (system != nullptr && substanceHandleInit(&handle, system->GetContext(), linked, linkedSize, 0) == 0)
        {
            // internalIndex still counts within the single package here, so it can be used to ask
            // this handle. PackSubstances later overwrites it with the index in the shared link.
            // An input whose description cannot be read keeps the identifier it had.
            for (SubstanceInput& input : data.m_Inputs)
            {
                SubstanceInputDesc_ description;
                if (substanceHandleGetInputDesc(handle, input.internalIndex, &description) == 0)
                    input.internalIdentifier = description.inputId;
            }
            // Released before the linker is closed, since the handle was initialised on memory
            // that the linker handed out.
            substanceHandleRelease(handle);
        }
    }
    CloseSubstanceLinker(context, linker);
    return ok;
}
} // namespace

void ProceduralMaterial::SetMaterialsBroken(std::vector<ProceduralMaterialData*>& datas)
{
    for (ProceduralMaterialData* data : datas)
        data->m_Flags |= kProceduralBroken;
}

// Gives the substance its own copy of the linked bytes, because the linker that produced them is
// closed soon after. On failure it marks the materials broken and also drops the caller's
// reference, so after false the caller must forget the pointer instead of releasing it again.
bool ProceduralMaterial::AddSubstanceGraphData(SubstanceData* substance, const unsigned char* linked, size_t size,
                                               std::vector<ProceduralMaterialData*>& datas)
{
    void* copy = malloc_internal(size, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (copy == nullptr)
    {
        ErrorString("Could not allocate memory for Substance linked data");
        SetMaterialsBroken(datas);
        substance->Release();
        return false;
    }
    if (size > 0)
        std::memcpy(copy, linked, size);
    substance->buffer = copy;
    return true;
}

// Reports that a pushed package uses a UID the linker already holds. Matching is on the package
// UID, which does not change, and just the UID for this link is replaced: output 0x10 renumbered
// to 0x9001 keeps 0x10 in the high half and gets 0x9001 in the low half.
void ProceduralMaterial::ProceduralHandleUIDConflict(SubstanceLinkerHandle_*, SubstanceLinkerUIDCollisionType type,
                                                     unsigned previousUID, unsigned newUID)
{
    ProceduralMaterialData* data = m_PackedSubstance;
    if (data == nullptr)
        return;
    if (type == Substance_Linker_UIDCollision_Output)
    {
        for (ProceduralTextureData& texture : data->m_Textures)
        {
            if (PackageUIDOf(texture.m_SubstanceTextureUID) == previousUID)
                texture.SetSubstanceShuffledUID(newUID);
            // One output can be the alpha source of several textures and a texture itself, so both
            // UIDs are compared and the loop runs to its end. Without this line alpha would be
            // read from the output of an earlier package.
            if (PackageUIDOf(texture.m_AlphaSourceUID) == previousUID)
                SetLowHalf(texture.m_AlphaSourceUID, newUID);
        }
    }
    else if (type == Substance_Linker_UIDCollision_Input)
    {
        for (SubstanceInput& input : data->m_Inputs)
        {
            if (input.internalIdentifier == previousUID)
            {
                // internalIdentifier keeps the package's UID for the next link; the lookup at the
                // end of PackSubstances uses shuffledIdentifier.
                input.shuffledIdentifier = newUID;
                break;
            }
        }
    }
}

// Creates one linker output per texture, with its four channels picked from the package's outputs,
// and stores the new UID in the texture. The package must be in the linker already, as a collision
// during the push may have changed the low halves read here. Returns 0, or the kit's code for the
// first output that fails; the textures after it are not handled.
int ProceduralMaterial::ProceduralShuffleOutputs(SubstanceLinkerHandle_* handle, std::vector<ProceduralTextureData>& textures,
                                                 std::vector<SubstanceInput>& inputs)
{
    for (ProceduralTextureData& texture : textures)
    {
        const uint32_t source = ShuffledUIDOf(texture.m_SubstanceTextureUID);
        // Kept because the low half is overwritten further down; PackSubstances needs this UID to
        // unselect the package's plain output.
        texture.m_PreviousShuffledUID = source;

        SubstanceLinkerShuffleSlot_ channels[4]; // red, green, blue, alpha of the engine texture
        std::memset(channels, 0, sizeof(channels));
        uint32_t applyLevels = 0;
        auto set = [&](int channel, uint32_t uid, uint32_t from, float minimum, float maximum) {
            channels[channel].sourceUID = uid;
            channels[channel].sourceChannel = from;
            channels[channel].levelMin = minimum;
            channels[channel].levelMax = maximum;
        };
        // Red, green and blue all take source channel 1 with a reversed range, and alpha takes
        // channel 0 with the normal one.
        if (texture.m_UsageMode == 3)
        {
            for (int c = 0; c < 3; ++c)
                set(c, source, 1, 1.0f, 0.0f);
            set(3, source, 0, 0.0f, 1.0f);
            applyLevels = 1;
        }
        else if (texture.m_UsageMode == 4)
        {
            set(0, source, 0, 0.0f, 1.0f);
            set(1, source, 1, 1.0f, 0.0f);
            set(2, source, 2, 0.0f, 1.0f);
            set(3, source, 3, 0.0f, 1.0f);
            applyLevels = 1;
        }
        else
        {
            for (int c = 0; c < 3; ++c)
                set(c, source, (uint32_t)c, 0.0f, 1.0f);
            // The alpha source has a UID field of its own, so the value does not depend on whether
            // the source's own texture came earlier in the loop and already got a new UID.
            const uint32_t alphaShuffled = ShuffledUIDOf(texture.m_AlphaSourceUID);
            // Without a usable separate source, alpha comes from the texture's own output. The
            // channel follows AlphaSourceIsGrayscale in both cases: 0 when it is set, 3 otherwise.
            const bool separateAlpha = texture.AlphaSource != 0 && alphaShuffled != 0;
            set(3, separateAlpha ? alphaShuffled : source, texture.AlphaSourceIsGrayscale ? 0u : 3u, 1.0f, 0.0f);
            // The alpha channel carries the reversed range either way, but levels are switched on
            // just for an inverted source: 0.25 then becomes 0.75, while the colour channels with
            // 0 to 1 keep their values.
            applyLevels = texture.m_AlphaSourceIsInverted ? 1 : 0;
        }

        SubstanceLinkerShuffle_ record;
        std::memset(&record, 0, sizeof(record));
        // For this format alpha goes into slot 0 and red, green and blue into slots 1 to 3; other
        // formats keep the channel order.
        if (texture.m_RuntimeFormat == kTexFormatARGB32)
        {
            record.slots[1] = channels[0];
            record.slots[2] = channels[1];
            record.slots[3] = channels[2];
            record.slots[0] = channels[3];
        }
        else
        {
            for (int c = 0; c < 4; ++c)
                record.slots[c] = channels[c];
        }
        record.applyLevels = applyLevels;

        unsigned newUID = 0;
        const unsigned result = substanceLinkerHandleCreateOutput(handle, &newUID, SubstanceKitOutputFormat(texture.m_RuntimeFormat),
                                                                  (unsigned)texture.m_Mipmaps, Substance_Linker_CreateOutput_Shuffle, &record);
        if (result != 0)
            return (int)result;
        texture.SetSubstanceShuffledUID(newUID);

        if (texture.AlphaSource != 0)
        {
            // An input that changes the alpha output also changes this texture, so the texture
            // joins the input's set. If an input alters 0x20 and texture 0x10 takes its alpha from
            // 0x20, the set becomes {0x20, 0x10}. Package UIDs are used because they stay the same
            // from link to link.
            const uint32_t alphaPackageUID = PackageUIDOf(texture.m_AlphaSourceUID);
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(alphaPackageUID) != 0)
                    input.alteredTexturesUID.insert(PackageUIDOf(texture.m_SubstanceTextureUID));
        }
    }
    return 0;
}

// Reports through the data of each material: success sets the shared SubstanceData and
// kProceduralLoading, failure sets kProceduralBroken. The entries stay in datas and remain the
// caller's, including baked-and-discarded ones, which are passed over.
void ProceduralMaterial::PackSubstances(std::vector<ProceduralMaterialData*>& datas)
{
    if (datas.empty())
        return;
    SubstanceLinkerContext_* context;
    SubstanceLinkerHandle_* linker;
    if (!OpenSubstanceLinker(context, linker))
    {
        ErrorString("Failed to initialize substance linker");
        SetMaterialsBroken(datas);
        return;
    }

    std::vector<ProceduralMaterialData*> packed;
    for (ProceduralMaterialData* data : datas)
    {
        if (data->HasFlag(kProceduralBroken) || data->m_LoadingBehavior == kProceduralBakeAndDiscard)
            continue;
        SubstanceArchiveData* archive = data->m_ArchiveData;
        if (archive == nullptr)
        {
            data->m_Flags |= kProceduralBroken;
            continue;
        }
        const void* package = archive->m_PackageData.data();
        const size_t packageSize = archive->m_PackageData.size();
        // Set before the push, during which the collision callback reads it.
        m_PackedSubstance = data;
        // Undoes the UIDs of an earlier link, as the two loops below do for inputs and alpha
        // sources. This has to come before the push, or it would wipe out what the collision
        // callback wrote.
        for (ProceduralTextureData& texture : data->m_Textures)
            texture.SetSubstanceShuffledUID(PackageUIDOf(texture.m_SubstanceTextureUID));

        // An identifier of 0 in the first input marks a material stored without identifiers; its
        // package is then linked once on its own to read them.
        if (!data->m_Inputs.empty() && data->m_Inputs[0].internalIdentifier == 0
            && !LearnSubstanceInputIdentifiers(*data, package, packageSize))
        {
            PackageError("Failed to initialize substance linker", *data, *archive);
            data->m_Flags |= kProceduralBroken;
            continue;
        }

        for (SubstanceInput& input : data->m_Inputs)
            input.shuffledIdentifier = input.internalIdentifier;
        for (ProceduralTextureData& texture : data->m_Textures)
            SetLowHalf(texture.m_AlphaSourceUID, PackageUIDOf(texture.m_AlphaSourceUID));

        // One push serves the different prototypes of an archive, but a prototype that comes back
        // needs a second copy with its own inputs and outputs. For prototypes P, Q, Q of one
        // archive, P pushes, the first Q uses that push, and the second Q pushes again.
        const bool push = !archive->m_PushedToLinker || archive->m_LinkedPrototypes.count(data->m_PrototypeName) != 0;
        if (push)
        {
            if (substanceLinkerHandlePushAssemblyMemory(linker, package, (uint32_t)packageSize) != 0)
            {
                PackageError("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", *data, *archive);
                data->m_Flags |= kProceduralBroken;
                continue;
            }
            archive->m_PushedToLinker = true;
        }
        archive->m_LinkedPrototypes.insert(data->m_PrototypeName);

        const int shuffled = ProceduralShuffleOutputs(linker, data->m_Textures, data->m_Inputs);
        if (shuffled != 0)
        {
            LinkError(Format("Failed to pack substance (ShuffleOutputs, %d)", shuffled).c_str(), data);
            data->m_Flags |= kProceduralBroken;
            continue;
        }

        if (data->HasFlag(kProceduralConstSizeAndSeed))
        {
            for (const SubstanceInput& input : data->m_Inputs)
            {
                if (!IsSubstanceSizeOrSeedInput(input))
                    continue;
                const int values[4] = {(int)input.value.scalar[0], (int)input.value.scalar[1], (int)input.value.scalar[2],
                                       (int)input.value.scalar[3]};
                // The value becomes a constant of the link, so the input is no longer in the
                // linked data; the lookup at the end allows for that. A refusal ends this loop but
                // does not break the material.
                if (substanceLinkerConstifyInput(linker, input.shuffledIdentifier, values) != 0)
                    break;
            }
        }
        packed.push_back(data);
    }
    m_PackedSubstance = nullptr;

    SubstanceData* substance = nullptr;
    const void* linked = nullptr;
    size_t linkedSize = 0;
    bool linkedOk = false;
    // Runs once; break leads to the shared cleanup below, which has to run after success and
    // failure alike.
    do
    {
        if (packed.empty())
            break;
        // Everything is selected first, then the plain source of each texture is unselected, so
        // the link keeps the shuffled outputs without those they were built from.
        if (substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_SelectAll, 0) != 0)
        {
            ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
            SetMaterialsBroken(packed);
            break;
        }
        // Goes backwards so that erasing entry i does not shift the entries still to be visited.
        for (size_t i = packed.size(); i-- > 0;)
        {
            ProceduralMaterialData* data = packed[i];
            for (const ProceduralTextureData& texture : data->m_Textures)
            {
                const unsigned result = substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Unselect, texture.m_PreviousShuffledUID);
                if (result != 0)
                {
                    LinkError(Format("Failed to pack substance (Substance_Linker_Select_Select, %d)", (int)result).c_str(), data);
                    data->m_Flags |= kProceduralBroken;
                    packed.erase(packed.begin() + (ptrdiff_t)i);
                    break;
                }
            }
        }
        if (packed.empty())
            break;

        substance = SubstanceData::Create();
        if (substance == nullptr)
        {
            ErrorString("Could not allocate memory for Substance data (PackSubstances)");
            SetMaterialsBroken(packed);
            break;
        }
        substance->AddRef();

        ProceduralMaterialData* first = packed[0];
        // The bytes stored in the archive are kept per prototype name and hold the link of one
        // clone alone, so a batch of several materials can neither use nor store them.
        const bool singleClone = packed.size() == 1 && first->HasFlag(kProceduralClone) && first->m_ArchiveData != nullptr;
        if (singleClone && first->m_ArchiveData->IsCloneDataAvailable(first->m_PrototypeName))
        {
            substance->buffer = first->m_ArchiveData->GetLinkedBinaryData(first->m_PrototypeName);
            // The archive keeps these bytes, so the substance must not free them.
            substance->bufferNotOwned = true;
            linkedSize = first->m_ArchiveData->GetLinkedBinarySize(first->m_PrototypeName);
            linkedOk = true;
            break;
        }
        if (substanceLinkerHandleLink(linker, &linked, &linkedSize) != 0)
        {
            LinkError("Failed to pack substances (substanceLinkerHandleLink)", first);
            SetMaterialsBroken(packed);
            substance->Release();
            substance = nullptr;
            break;
        }
        // Stores the fresh link for the next clone of this prototype. If that fails, the code goes
        // on to a private copy instead of failing the material.
        if (singleClone && first->m_ArchiveData->SaveLinkedBinaryData(first->m_PrototypeName, (const unsigned char*)linked, (int)linkedSize))
        {
            substance->buffer = first->m_ArchiveData->GetLinkedBinaryData(first->m_PrototypeName);
            substance->bufferNotOwned = true;
            linkedOk = true;
            break;
        }
        if (singleClone)
            DebugStringToFile(Format("Failed to save SBSBIN data for material %s", first->m_PrototypeName.c_str()).c_str(), 0,
                              __FILE__, __LINE__, kLogModeWarning);
        if (!AddSubstanceGraphData(substance, (const unsigned char*)linked, linkedSize, packed))
        {
            // AddSubstanceGraphData has already released it and marked the materials.
            substance = nullptr;
            break;
        }
        linkedOk = true;
    } while (false);

    for (ProceduralMaterialData* data : datas)
    {
        if (data->m_ArchiveData != nullptr)
        {
            // These marks describe the linker that is about to close. Left set, they would make
            // the next batch skip pushing the package into its own linker.
            data->m_ArchiveData->m_PushedToLinker = false;
            data->m_ArchiveData->m_LinkedPrototypes.clear();
        }
    }
    // By now the linked bytes have been copied or stored in the archive, so the linker's memory is
    // no longer needed.
    CloseSubstanceLinker(context, linker);
    if (!linkedOk)
        return;

    SubstanceSystem* system = GetSubstanceSystemPtr();
    SubstanceHandle_* handle = nullptr;
    if (system == nullptr || substanceHandleInit(&handle, system->GetContext(), substance->buffer, linkedSize, 0) != 0)
    {
        LinkError("Failed to pack substances (substanceHandleInit)", packed[0]);
        SetMaterialsBroken(packed);
        substance->Release();
        return;
    }
    substance->handle = handle;

    for (ProceduralMaterialData* data : packed)
    {
        bool failed = false;
        for (SubstanceInput& input : data->m_Inputs)
        {
            // The index in the shared link can differ from the one in the package, so the input is
            // searched by its UID for this link. Descriptions are tried from 0 until the kit
            // returns an error, which ends the list; (unsigned)-1 means not found.
            input.internalIndex = (unsigned)-1;
            SubstanceInputDesc_ description;
            for (unsigned i = 0; substanceHandleGetInputDesc(handle, i, &description) == 0; ++i)
            {
                if (description.inputId == input.shuffledIdentifier)
                {
                    input.internalIndex = i;
                    break;
                }
            }
            // A size or seed input that was made constant is expected to be gone. Another missing
            // input means the material could not be driven through it, so the material fails.
            if (input.internalIndex == (unsigned)-1 && !(data->HasFlag(kProceduralConstSizeAndSeed) && IsSubstanceSizeOrSeedInput(input)))
                failed = true;
        }
        if (failed)
        {
            LinkError("Failed to pack substances (SubstanceInputDesc)", data);
            data->m_Flags |= kProceduralBroken;
            continue;
        }
        if (data->HasFlag(kProceduralClone))
            substance->bufferNotOwned = true;
        data->SetSubstanceData(substance);
        substance->OnMaterialBeginLoading();
        data->m_Flags |= kProceduralLoading;
    }
    // Gives back the reference taken by AddRef above.
    substance->Release();
}
