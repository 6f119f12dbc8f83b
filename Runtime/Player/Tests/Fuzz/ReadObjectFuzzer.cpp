// Fuzz entry of reading an object of a real class from bytes. The first byte
// picks the class (among the registered classes implemented in the tree that
// can be made), the second the reader: bit 0 the swapped byte order of the
// streamed read, bit 1 the safe read against the class's own type tree. The
// rest is the object's data. Property: nothing crashes, hangs or grows without
// bound, and the safe read ends with both of its stacks empty.

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Tests/ObjectModelStartup.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"

namespace
{
struct ClassRow
{
    int classID;
    int flags;
};

const ClassRow kClasses[] = {
#define ORVEL_CORE_CLASSES_BEGIN
#define ORVEL_CORE_CLASSES_END
#define ORVEL_MODULE_BEGIN(module)
#define ORVEL_MODULE_END(module)
#define ORVEL_CLASS(id, name, baseID, flags) {id, ClassTraits_##name::kFlags},
#include "Runtime/Objects/ClassList.inc"
#undef ORVEL_CLASS
#undef ORVEL_MODULE_END
#undef ORVEL_MODULE_BEGIN
#undef ORVEL_CORE_CLASSES_END
#undef ORVEL_CORE_CLASSES_BEGIN
};

const uint8_t kSwapped = 1;
const uint8_t kSafe = 2;

/// The classes of the list that can be made (none abstract), in class-list order.
const std::vector<int>& ConcreteClasses()
{
    static const std::vector<int> classes = [] {
        FuzzEntrySupport::InitializeFuzzEntry();
        EnsureObjectModel();
        std::vector<int> ids;
        for (const ClassRow& row : kClasses)
        {
            if ((row.flags & kClassAbstract) == 0)
                ids.push_back(row.classID);
        }
        return ids;
    }();
    return classes;
}

Object* Make(int classID)
{
    return Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
}

void ReadSafely(Object& object, dynamic_array<uint8_t>& bytes)
{
    TypeTree tree;
    GenerateTypeTree(object, &tree);
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(transfer);
    if (!transfer.GetPositionStack().empty() || !transfer.GetArrayStack().empty())
    {
        fprintf(stderr, "safe read of class %d left nodes begun\n", object.GetClassID());
        abort();
    }
    reader.End();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<int>& classes = ConcreteClasses();
    if (size < 2 || classes.empty())
        return 0;
    const int classID = classes[data[0] % classes.size()];
    const uint8_t mode = data[1];
    dynamic_array<uint8_t> bytes(kMemDefault);
    bytes.assign(data + 2, data + size);

    Object* object = Make(classID);
    if (object == nullptr)
        return 0;
    if ((mode & kSafe) != 0)
        ReadSafely(*object, bytes);
    else if ((mode & kSwapped) != 0)
        ReadObjectFromVector<true>(object, bytes);
    else
        ReadObjectFromVector<false>(object, bytes);
    FuzzEntrySupport::DestroyObject(object);
    return 0;
}

namespace
{
void AppendSeedWord(dynamic_array<uint8_t>& bytes, uint64_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        bytes.push_back((uint8_t)(value >> (8 * i)));
}

/// Seeds "<name>" (the streamed read) and "<name>_safe" of one class's stored data.
void WriteStreamedAndSafeSeeds(const char* folder, const std::string& name, uint8_t classIndex,
                               const dynamic_array<uint8_t>& data)
{
    for (uint8_t mode : {(uint8_t)0, kSafe})
    {
        dynamic_array<uint8_t> seed(kMemDefault);
        seed.push_back(classIndex);
        seed.push_back(mode);
        seed.insert(seed.end(), data.begin(), data.end());
        FuzzEntrySupport::WriteSeed(folder, name + (mode == kSafe ? "_safe" : ""), seed);
    }
}

/// The animator override controller (class 221) stores a name, a controller
/// reference and a list of clip pairs, which its default object leaves empty:
/// this form holds two pairs and refers to the object itself (by the instance
/// ID it had when the seed was written).
dynamic_array<uint8_t> OverrideControllerSeedData(int selfInstanceID)
{
    dynamic_array<uint8_t> bytes(kMemDefault);
    const char name[] = "Override";
    AppendSeedWord(bytes, sizeof(name) - 1, 4);
    for (size_t i = 0; i + 1 < sizeof(name); ++i)
        bytes.push_back((uint8_t)name[i]);
    auto reference = [&](int instanceID) {
        AppendSeedWord(bytes, (uint32_t)instanceID, 4);
        AppendSeedWord(bytes, 0, 8);
    };
    reference(selfInstanceID);
    AppendSeedWord(bytes, 2, 4);
    for (int id : {selfInstanceID, 0, 0, selfInstanceID})
        reference(id);
    return bytes;
}
}

namespace
{
/// Stored GUI textures (class 131) beyond the default one: extreme and
/// negative borders, NaN insets and colours, texture references that name
/// nothing. The form: m_GameObject and m_Texture as (file ID, path ID),
/// m_Enabled aligned to 4 bytes, the colour and the pixel inset as four
/// floats each, then the four borders.
void WriteGUITextureSeeds(const char* folder, const std::vector<int>& classes)
{
    const std::vector<int>::const_iterator found = std::find(classes.begin(), classes.end(), 131);
    if (found == classes.end())
        return;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        int32_t textureFile;
        int64_t texturePath;
        float color[4];
        float inset[4];
        int32_t borders[4];
    } seeds[] = {
        {"class131_extreme_borders", 0, 0, {0.5f, 0.5f, 0.5f, 0.5f}, {-32, -32, 64, 64},
         {INT32_MAX, INT32_MIN, -1, 1 << 30}},
        {"class131_negative_borders", 0, 0, {1, 1, 1, 1}, {0, 0, 8, 8}, {-8, -8, -8, -8}},
        {"class131_nan_inset_and_colour", 0, 0, {nan, -inf, inf, nan}, {nan, inf, -inf, nan}, {8, 8, 8, 8}},
        {"class131_unresolved_texture", 0, 123456789, {0.5f, 0.5f, 0.5f, 0.5f}, {-16, -16, 32, 32}, {4, 4, 4, 4}},
        {"class131_texture_in_missing_file", 7, -3, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 1, 1}, {0, 0, 0, 0}},
    };
    for (const auto& entry : seeds)
    {
        dynamic_array<uint8_t> data(kMemDefault);
        AppendSeedWord(data, 0, 4); // m_GameObject
        AppendSeedWord(data, 0, 8);
        AppendSeedWord(data, 1, 4); // m_Enabled and its padding
        AppendSeedWord(data, (uint32_t)entry.textureFile, 4);
        AppendSeedWord(data, (uint64_t)entry.texturePath, 8);
        for (const float* values : {entry.color, entry.inset})
            for (int i = 0; i < 4; ++i)
            {
                uint32_t bits;
                std::memcpy(&bits, &values[i], 4);
                AppendSeedWord(data, bits, 4);
            }
        for (int32_t border : entry.borders)
            AppendSeedWord(data, (uint32_t)border, 4);
        WriteStreamedAndSafeSeeds(folder, entry.name, (uint8_t)(found - classes.begin()), data);
    }
}
}

namespace
{
/// Stored sprites (class 213) with meshes that drawing must refuse: an index
/// past the vertices, indices not in threes, and a plain quad. The form: the
/// name, rectangle, offset, border, pixels per unit, extrusion and polygon
/// flag (aligned), the texture and alpha texture references, the positions
/// (count, then x, y, z each) and the 16-bit indices (count, aligned), then
/// the packed rectangle, its offset, the settings and the uv transform.
void WriteSpriteSeeds(const char* folder, const std::vector<int>& classes)
{
    const std::vector<int>::const_iterator found = std::find(classes.begin(), classes.end(), 213);
    if (found == classes.end())
        return;
    const struct
    {
        const char* name;
        uint32_t vertexCount;
        std::vector<uint16_t> indices;
    } seeds[] = {
        {"class213_quad", 4, {0, 1, 2, 2, 1, 3}},
        {"class213_index_past_vertices", 4, {0, 1, 2, 2, 1, 4}},
        {"class213_indices_not_in_threes", 4, {0, 1, 2, 3}},
        {"class213_indices_without_vertices", 0, {0, 0, 0}},
    };
    auto floatWord = [](dynamic_array<uint8_t>& bytes, float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        AppendSeedWord(bytes, bits, 4);
    };
    for (const auto& entry : seeds)
    {
        dynamic_array<uint8_t> data(kMemDefault);
        AppendSeedWord(data, 0, 4); // an empty name
        for (float v : {0.0f, 0.0f, 8.0f, 8.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f})
            floatWord(data, v); // rectangle, offset, border, pixels per unit
        AppendSeedWord(data, 0, 4); // extrusion
        AppendSeedWord(data, 0, 4); // not a polygon, aligned
        for (int reference = 0; reference < 2; ++reference)
        {
            AppendSeedWord(data, 0, 4);
            AppendSeedWord(data, 0, 8);
        }
        AppendSeedWord(data, entry.vertexCount, 4);
        for (uint32_t v = 0; v < entry.vertexCount; ++v)
            for (float c : {(float)(v & 1), (float)(v >> 1), 0.0f})
                floatWord(data, c * 0.08f);
        AppendSeedWord(data, entry.indices.size(), 4);
        for (uint16_t index : entry.indices)
            AppendSeedWord(data, index, 2);
        while (data.size() % 4 != 0)
            data.push_back(0);
        for (float v : {0.0f, 0.0f, 8.0f, 8.0f, 0.0f, 0.0f})
            floatWord(data, v); // packed rectangle and its offset
        AppendSeedWord(data, 1u << 6, 4);
        for (float v : {100.0f, 4.0f, 100.0f, 4.0f})
            floatWord(data, v);
        WriteStreamedAndSafeSeeds(folder, entry.name, (uint8_t)(found - classes.begin()), data);
    }
}

/// Line (120) and trail (96) renderers: the renderer's fields of a default
/// object as written, then their own fields, laid out by hand: three points,
/// a point count larger than the stream holds, and non-finite widths.
void WriteRibbonSeeds(const char* folder, const std::vector<int>& classes)
{
    // The bytes after the renderer's fields in a new object: no points, two
    // widths, two colours, the world-space flag; a trail's time, widths,
    // five keys, minimum distance and autodestruct flag.
    const size_t kLineTail = 4 + 8 + 8 + 1;
    const size_t kTrailTail = 4 + 8 + 20 + 4 + 1;
    auto floatWord = [](dynamic_array<uint8_t>& bytes, float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        AppendSeedWord(bytes, bits, 4);
    };
    auto rendererPart = [](int classID, size_t tail, dynamic_array<uint8_t>& out) {
        Object* object = Make(classID);
        if (object == nullptr)
            return false;
        WriteObjectToVector(*object, &out);
        FuzzEntrySupport::DestroyObject(object);
        if (out.size() < tail)
            return false;
        out.resize_uninitialized(out.size() - tail);
        return true;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    const std::vector<int>::const_iterator line = std::find(classes.begin(), classes.end(), 120);
    if (line != classes.end())
    {
        const struct
        {
            const char* name;
            uint32_t count;
            int points;
            float widths[2];
        } seeds[] = {
            {"class120_three_points", 3, 3, {0.2f, 0.6f}},
            {"class120_count_past_stream", 1000, 2, {1.0f, 1.0f}},
            {"class120_nan_widths", 2, 2, {nan, inf}},
        };
        for (const auto& entry : seeds)
        {
            dynamic_array<uint8_t> data(kMemDefault);
            if (!rendererPart(120, kLineTail, data))
                break;
            AppendSeedWord(data, entry.count, 4);
            for (int i = 0; i < entry.points; ++i)
                for (float c : {(float)i - 1.0f, 2.0f, 0.0f})
                    floatWord(data, c);
            floatWord(data, entry.widths[0]);
            floatWord(data, entry.widths[1]);
            AppendSeedWord(data, 0xFF0000FFu, 4); // red: r, g, b, a from the lowest byte
            AppendSeedWord(data, 0xFFFF0000u, 4); // blue
            data.push_back(1);
            WriteStreamedAndSafeSeeds(folder, entry.name, (uint8_t)(line - classes.begin()), data);
        }
    }

    const std::vector<int>::const_iterator trail = std::find(classes.begin(), classes.end(), 96);
    if (trail != classes.end())
    {
        dynamic_array<uint8_t> data(kMemDefault);
        if (rendererPart(96, kTrailTail, data))
        {
            for (float v : {nan, nan, -inf})
                floatWord(data, v); // time and widths
            for (uint32_t key : {0xFF00FF00u, 0xFFBF4000u, 0xFF7F8000u, 0xFF40BF00u, 0x00FF0000u})
                AppendSeedWord(data, key, 4);
            floatWord(data, nan);
            data.push_back(1);
            WriteStreamedAndSafeSeeds(folder, "class96_nan_time_and_widths", (uint8_t)(trail - classes.begin()), data);
        }
    }
}
}

namespace
{
/// Stored wind zones (class 182) of each mode, one of a mode that is neither
/// directional nor spherical, and a SpeedTree wind asset (class 228) whose
/// parameters are infinities and NaNs. A zone: m_GameObject as (file ID, path
/// ID), m_Enabled aligned to 4 bytes, the mode, then five floats. An asset:
/// an empty name, 333 parameter floats, the anchor and branch length, then
/// 28 option bytes.
void WriteWindSeeds(const char* folder, const std::vector<int>& classes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto floatWord = [](dynamic_array<uint8_t>& bytes, float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        AppendSeedWord(bytes, bits, 4);
    };
    const std::vector<int>::const_iterator zone = std::find(classes.begin(), classes.end(), 182);
    if (zone != classes.end())
    {
        const struct
        {
            const char* name;
            int32_t mode;
            float values[5];
        } seeds[] = {
            {"class182_directional", 0, {20.0f, 0.8f, 0.5f, 0.0f, 0.0f}},
            {"class182_spherical", 1, {10.0f, 0.3f, 1.0f, 0.5f, 0.01f}},
            {"class182_mode_7_non_finite", 7, {0.0f, nan, inf, -inf, nan}},
        };
        for (const auto& entry : seeds)
        {
            dynamic_array<uint8_t> data(kMemDefault);
            AppendSeedWord(data, 0, 4); // m_GameObject
            AppendSeedWord(data, 0, 8);
            AppendSeedWord(data, 1, 4); // m_Enabled and its padding
            AppendSeedWord(data, (uint32_t)entry.mode, 4);
            for (float v : entry.values)
                floatWord(data, v);
            WriteStreamedAndSafeSeeds(folder, entry.name, (uint8_t)(zone - classes.begin()), data);
        }
    }
    const std::vector<int>::const_iterator asset = std::find(classes.begin(), classes.end(), 228);
    if (asset != classes.end())
    {
        dynamic_array<uint8_t> data(kMemDefault);
        AppendSeedWord(data, 0, 4); // an empty name
        const float pattern[] = {inf, nan, -inf, 0.0f, 1e38f, -1.0f};
        for (int i = 0; i < 333 + 4; ++i)
            floatWord(data, pattern[i % 6]);
        for (int i = 0; i < 28; ++i)
            data.push_back((uint8_t)(i * 37));
        WriteStreamedAndSafeSeeds(folder, "class228_non_finite_parameters", (uint8_t)(asset - classes.begin()), data);
    }
}
}

namespace
{
void AppendSeedString(dynamic_array<uint8_t>& bytes, const std::string& text)
{
    AppendSeedWord(bytes, text.size(), 4);
    for (char c : text)
        bytes.push_back((uint8_t)c);
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

void AppendSeedFloat(dynamic_array<uint8_t>& bytes, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    AppendSeedWord(bytes, bits, 4);
}

/// A substance archive (class 184) holding a small package, and a procedural
/// material (class 185) with two inputs, enumeration items, component labels
/// and altered outputs. The material's seed keeps its default object's
/// material part and replaces the 64 bytes of its default procedural fields
/// (sizes, mip flag, no textures, flags, behaviour, package, no inputs, empty
/// prototype, rate, hash) with a filled form.
void WriteProceduralSeeds(const char* folder, const std::vector<int>& classes)
{
    const std::vector<int>::const_iterator archive = std::find(classes.begin(), classes.end(), 184);
    if (archive != classes.end())
    {
        dynamic_array<uint8_t> data(kMemDefault);
        AppendSeedString(data, "Tiles");
        const uint8_t package[] = {'O', 'S', 'B', 'P', 1, 0, 0, 0, 9, 0, 0, 0, 1};
        AppendSeedWord(data, sizeof(package), 4);
        for (uint8_t b : package)
            data.push_back(b);
        while (data.size() % 4 != 0)
            data.push_back(0);
        WriteStreamedAndSafeSeeds(folder, "class184_package", (uint8_t)(archive - classes.begin()), data);
    }
    const std::vector<int>::const_iterator material = std::find(classes.begin(), classes.end(), 185);
    if (material == classes.end())
        return;
    Object* object = Make(185);
    if (object == nullptr)
        return;
    dynamic_array<uint8_t> data(kMemDefault);
    WriteObjectToVector(*object, &data);
    FuzzEntrySupport::DestroyObject(object);
    if (data.size() < 64)
        return;
    data.resize_uninitialized(data.size() - 64);
    AppendSeedWord(data, 8, 4); // width and height codes
    AppendSeedWord(data, 7, 4);
    AppendSeedWord(data, 1, 4); // mip maps, aligned
    AppendSeedWord(data, 2, 4); // two textures, one naming nothing loadable
    AppendSeedWord(data, 0, 4);
    AppendSeedWord(data, 0, 8);
    AppendSeedWord(data, 0x7FFFFFFF, 4);
    AppendSeedWord(data, 3, 8);
    AppendSeedWord(data, 0x21005, 4); // flags: old behaviour bit, animated, readable, input changed
    AppendSeedWord(data, 17, 4);      // an unknown behaviour
    AppendSeedWord(data, 0, 4);       // no package
    AppendSeedWord(data, 0, 8);
    AppendSeedWord(data, 2, 4); // inputs
    for (int input = 0; input < 2; ++input)
    {
        AppendSeedString(data, input == 0 ? "Tiling" : "$outputsize");
        AppendSeedString(data, "Label");
        AppendSeedString(data, "Group");
        AppendSeedString(data, input == 0 ? "input.Mode == 1" : "");
        AppendSeedWord(data, input == 0 ? 7 : 1, 4); // type
        for (float scalar : {4.0f, 7.0f, -1.0f, 1e30f})
            AppendSeedFloat(data, scalar);
        AppendSeedWord(data, 0, 4); // texture
        AppendSeedWord(data, 0, 8);
        AppendSeedWord(data, input == 0 ? 4 : 99, 4); // kit type, one out of range
        AppendSeedWord(data, (uint32_t)input, 4);
        AppendSeedWord(data, 100 + (uint32_t)input, 4);
        AppendSeedWord(data, 2, 4); // component labels
        AppendSeedString(data, "X");
        AppendSeedString(data, "Longer");
        for (float bound : {0.0f, 10.0f, 1.0f})
            AppendSeedFloat(data, bound);
        AppendSeedWord(data, 0x17, 4);
        AppendSeedWord(data, 2, 4); // altered outputs
        AppendSeedWord(data, 30, 4);
        AppendSeedWord(data, 10, 4);
        AppendSeedWord(data, input == 0 ? 2 : 0, 4); // enumeration items
        if (input == 0)
        {
            AppendSeedWord(data, 2, 4);
            AppendSeedString(data, "Two");
            AppendSeedWord(data, (uint32_t)-4, 4);
            AppendSeedString(data, "Minus four");
        }
    }
    AppendSeedString(data, "");
    AppendSeedWord(data, 42, 4);
    for (int i = 0; i < 16; ++i)
        data.push_back((uint8_t)(i * 17));
    WriteStreamedAndSafeSeeds(folder, "class185_inputs", (uint8_t)(material - classes.begin()), data);
}

/// A procedural texture (class 186) with baked pixels and an output format out
/// of range: its default object as written with the 48 bytes from the output
/// format to the colour space replaced.
void WriteProceduralTextureSeeds(const char* folder, const std::vector<int>& classes)
{
    const std::vector<int>::const_iterator texture = std::find(classes.begin(), classes.end(), 186);
    if (texture == classes.end())
        return;
    Object* object = Make(186);
    if (object == nullptr)
        return;
    dynamic_array<uint8_t> data(kMemDefault);
    WriteObjectToVector(*object, &data);
    FuzzEntrySupport::DestroyObject(object);
    if (data.size() < 48)
        return;
    data.resize_uninitialized(data.size() - 48);
    AppendSeedWord(data, 7, 4); // output format
    AppendSeedWord(data, 2, 4); // sampler: trilinear, aniso 4, bias, clamp
    AppendSeedWord(data, 4, 4);
    AppendSeedFloat(data, -0.5f);
    AppendSeedWord(data, 1, 4);
    AppendSeedWord(data, 16, 4); // baked pixels: 2 x 2 RGBA
    for (int i = 0; i < 16; ++i)
        data.push_back((uint8_t)(i * 29));
    for (uint32_t word : {2u, 2u, 1u, 4u})
        AppendSeedWord(data, word, 4);
    AppendSeedWord(data, 3, 4); // usage mode
    AppendSeedWord(data, 1, 4); // colour space
    WriteStreamedAndSafeSeeds(folder, "class186_baked", (uint8_t)(texture - classes.begin()), data);
}
}

namespace
{
/// Stored billboard assets (class 226): a quad, an index past the vertices
/// (an odd count, padded), seventeen images, non-finite sizes with empty
/// arrays, and an image count the stream cannot hold. The form: the name,
/// width, bottom and height, the images (count, then four floats each), the
/// 2D vertices (count, two floats each), the 16-bit indices (count, padded
/// to 4 bytes), then the material as (file ID, path ID). And billboard
/// renderers (class 227) whose asset reference names nothing: the renderer's
/// fields of a default object as written, then the reference.
void WriteBillboardSeeds(const char* folder, const std::vector<int>& classes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<int>::const_iterator asset = std::find(classes.begin(), classes.end(), 226);
    if (asset != classes.end())
    {
        const struct
        {
            const char* name;
            float sizes[3]; // width, bottom, height
            uint32_t imageCount;
            uint32_t imagesStored;
            uint32_t vertexCount;
            std::vector<uint16_t> indices;
        } seeds[] = {
            {"class226_quad", {1.0f, 0.0f, 2.0f}, 1, 1, 4, {0, 1, 2, 0, 2, 3}},
            {"class226_index_past_vertices", {1.0f, 0.5f, 2.0f}, 1, 1, 4, {0, 1, 9}},
            {"class226_seventeen_images", {2.0f, 0.0f, 4.0f}, 17, 17, 3, {0, 1, 2}},
            {"class226_non_finite_sizes_empty", {nan, inf, -inf}, 0, 0, 0, {}},
            {"class226_image_count_past_stream", {1.0f, 0.0f, 1.0f}, 100000, 1, 4, {0, 1, 2}},
        };
        for (const auto& entry : seeds)
        {
            dynamic_array<uint8_t> data(kMemDefault);
            AppendSeedWord(data, 0, 4); // an empty name
            for (float size : entry.sizes)
                AppendSeedFloat(data, size);
            AppendSeedWord(data, entry.imageCount, 4);
            for (uint32_t i = 0; i < entry.imagesStored; ++i)
                for (float v : {(float)i / 17.0f, 0.0f, 1.0f / 17.0f, i % 2 == 0 ? 1.0f : -1.0f})
                    AppendSeedFloat(data, v);
            AppendSeedWord(data, entry.vertexCount, 4);
            for (uint32_t v = 0; v < entry.vertexCount; ++v)
            {
                AppendSeedFloat(data, (float)(v & 1));
                AppendSeedFloat(data, (float)(v >> 1));
            }
            AppendSeedWord(data, entry.indices.size(), 4);
            for (uint16_t index : entry.indices)
                AppendSeedWord(data, index, 2);
            while (data.size() % 4 != 0)
                data.push_back(0);
            AppendSeedWord(data, 0, 4); // no material
            AppendSeedWord(data, 0, 8);
            WriteStreamedAndSafeSeeds(folder, entry.name, (uint8_t)(asset - classes.begin()), data);
        }
    }
    const std::vector<int>::const_iterator renderer = std::find(classes.begin(), classes.end(), 227);
    if (renderer != classes.end())
    {
        Object* object = Make(227);
        if (object == nullptr)
            return;
        dynamic_array<uint8_t> part(kMemDefault);
        WriteObjectToVector(*object, &part);
        FuzzEntrySupport::DestroyObject(object);
        if (part.size() < 12)
            return;
        part.resize_uninitialized(part.size() - 12); // the default's null reference
        const struct
        {
            const char* name;
            int32_t file;
            int64_t path;
        } seeds[] = {{"class227_unresolved_billboard", 0, 123456789}, {"class227_billboard_in_missing_file", 7, -3}};
        for (const auto& entry : seeds)
        {
            dynamic_array<uint8_t> data = part;
            AppendSeedWord(data, (uint32_t)entry.file, 4);
            AppendSeedWord(data, (uint64_t)entry.path, 8);
            WriteStreamedAndSafeSeeds(folder, entry.name, (uint8_t)(renderer - classes.begin()), data);
        }
    }
}
}

namespace
{
/// The cloud services' settings: ads settings (292) with both game ids set,
/// and with a game-id length far past the stream; connect settings (310)
/// with both test addresses, and with an address length past the stream.
/// Ads: three flags and padding, the platform mask, two strings. Connect: two
/// purchasing flags and padding, three analytics flags and padding, two strings.
void WriteCloudSettingsSeeds(const char* folder, const std::vector<int>& classes)
{
    const std::vector<int>::const_iterator ads = std::find(classes.begin(), classes.end(), 292);
    if (ads != classes.end())
    {
        dynamic_array<uint8_t> data(kMemDefault);
        AppendSeedWord(data, 0x00010101u, 4);
        AppendSeedWord(data, 0x00000900u, 4);
        AppendSeedString(data, "ios-7");
        AppendSeedString(data, "and-3");
        WriteStreamedAndSafeSeeds(folder, "class292_game_ids", (uint8_t)(ads - classes.begin()), data);
        dynamic_array<uint8_t> cut(kMemDefault);
        AppendSeedWord(cut, 0x00000100u, 4);
        AppendSeedWord(cut, 0xFFFFFFFFu, 4);
        AppendSeedWord(cut, 0x7FFFFFF0u, 4);
        AppendSeedString(cut, "abc");
        WriteStreamedAndSafeSeeds(folder, "class292_length_past_stream", (uint8_t)(ads - classes.begin()), cut);
    }
    const std::vector<int>::const_iterator connect = std::find(classes.begin(), classes.end(), 310);
    if (connect != classes.end())
    {
        dynamic_array<uint8_t> data(kMemDefault);
        AppendSeedWord(data, 0x00000101u, 4);
        AppendSeedWord(data, 0x00010001u, 4);
        AppendSeedString(data, "http://127.0.0.1/record");
        AppendSeedString(data, "http://127.0.0.1/config");
        WriteStreamedAndSafeSeeds(folder, "class310_test_addresses", (uint8_t)(connect - classes.begin()), data);
        dynamic_array<uint8_t> cut(kMemDefault);
        AppendSeedWord(cut, 0, 4);
        AppendSeedWord(cut, 0x00000100u, 4);
        AppendSeedWord(cut, 0xFFFFFFF8u, 4);
        WriteStreamedAndSafeSeeds(folder, "class310_length_past_stream", (uint8_t)(connect - classes.begin()), cut);
    }
}
}

// Seeds: each class's default object as written, for the streamed and the safe read.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const std::vector<int>& classes = ConcreteClasses();
    WriteGUITextureSeeds(folder, classes);
    WriteSpriteSeeds(folder, classes);
    WriteRibbonSeeds(folder, classes);
    WriteWindSeeds(folder, classes);
    WriteProceduralSeeds(folder, classes);
    WriteProceduralTextureSeeds(folder, classes);
    WriteBillboardSeeds(folder, classes);
    WriteCloudSettingsSeeds(folder, classes);
    for (size_t i = 0; i < classes.size(); ++i)
    {
        if (classes[i] != 221)
            continue;
        Object* object = Make(classes[i]);
        if (object == nullptr)
            continue;
        // Read and written again: the seed holds what the class itself writes.
        dynamic_array<uint8_t> stored = OverrideControllerSeedData(object->GetInstanceID());
        ReadObjectFromVector<false>(object, stored);
        dynamic_array<uint8_t> data(kMemDefault);
        WriteObjectToVector(*object, &data);
        FuzzEntrySupport::DestroyObject(object);
        for (uint8_t mode : {(uint8_t)0, kSwapped, kSafe})
        {
            dynamic_array<uint8_t> seed(kMemDefault);
            seed.push_back((uint8_t)i);
            seed.push_back(mode);
            if (mode == kSwapped)
            {
                // The swapped reader's input: every word of the stored form reversed.
                dynamic_array<uint8_t> swapped = stored;
                const size_t words[] = {4, 4, 8, 4, 4, 8, 4, 8, 4, 8, 4, 8};
                size_t at = 0;
                for (size_t w = 0; w < sizeof(words) / sizeof(words[0]); ++w)
                {
                    std::reverse(swapped.begin() + at, swapped.begin() + at + words[w]);
                    at += words[w] + (w == 0 ? 8 : 0); // the name's bytes follow its length
                }
                seed.insert(seed.end(), swapped.begin(), swapped.end());
            }
            else
            {
                seed.insert(seed.end(), data.begin(), data.end());
            }
            FuzzEntrySupport::WriteSeed(folder, std::string("class221_two_entries_self") +
                                                    (mode == kSafe ? "_safe" : mode == kSwapped ? "_swapped" : ""), seed);
        }
    }
    for (size_t i = 0; i < classes.size(); ++i)
    {
        Object* object = Make(classes[i]);
        if (object == nullptr)
            continue;
        dynamic_array<uint8_t> data(kMemDefault);
        WriteObjectToVector(*object, &data);
        FuzzEntrySupport::DestroyObject(object);
        WriteStreamedAndSafeSeeds(folder, "class" + std::to_string(classes[i]), (uint8_t)i, data);
    }
}
