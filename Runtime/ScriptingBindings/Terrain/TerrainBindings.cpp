// The internal calls of the terrain asset and the terrain component: unwrap,
// test the arguments (Runtime/Terrain/TerrainScriptArguments.h), forward,
// convert. Tables: Runtime/Terrain/TerrainDataBindings.inc and
// Runtime/Terrain/TerrainsBindings.inc.

#include <cstdint>
#include <cstring>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Math/Color.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Rendering/GraphicsRendererBindings.h"
#include "Runtime/ScriptingBindings/Terrain/TerrainScriptingClasses.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainScriptArguments.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Turns the result of a TerrainScriptArguments test into a script exception: null means the
// arguments passed, anything else is the message to show. The callers go straight on to use the
// arguments after this call without a test of their own, so they rely on the raise leaving the
// binding.
void RaiseIfRefused(const char* message)
{
    // The message is an argument of "%s" and not the format itself, so a percent sign inside it is
    // printed as it stands.
    if (message != nullptr)
        Scripting::RaiseArgumentException("%s", message);
}

// Hands out the heightmap held by the asset, by reference, so a write through it changes the asset
// itself. Self raises for a missing asset, which is why the one-line accessors below go on without
// a test.
Heightmap& HeightmapOf(MonoObject* self)
{
    return Self<TerrainData>(self).GetHeightmap();
}

// OrvelEngine.TerrainData

// The script constructor: a 33 x 33 heightmap at once.
void TerrainData_CUSTOM_Internal_Create(MonoObject* terrainData)
{
    // The steps run in a fixed order: the native asset gets its instance ID, is reset, gets its
    // heightmap, is tied to the script object and only then awakes.
    TerrainData* data = static_cast<TerrainData*>(
        Object::AllocateAndAssignInstanceID(ORVEL_NEW(TerrainData, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault)));
    data->Reset();
    // The 33 x 33 start size comes from asking for 0; nothing else here sets a size.
    data->GetHeightmap().SetResolution(0);
    // The managed object exists before the native one here, so the two are tied together instead
    // of making a new wrapper. It comes before AwakeFromLoad so that the asset awakes with its
    // script object in place.
    Scripting::ConnectScriptingWrapperToObject(terrainData, data);
    data->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// The one unwrap shared by the three user calls below. The pointer goes on to the asset as GetPtr
// gives it, with no null test in between, so any such test belongs in the asset's HasUser, AddUser
// and RemoveUser.
Orvel::GameObject* TerrainUserOf(MonoObject* user)
{
    return ReadOnlyScriptingObjectOfType<Orvel::GameObject>(user).GetPtr();
}
bool TerrainData_CUSTOM_HasUser(MonoObject* self, MonoObject* user) { return Self<TerrainData>(self).HasUser(TerrainUserOf(user)); }
void TerrainData_CUSTOM_AddUser(MonoObject* self, MonoObject* user) { Self<TerrainData>(self).AddUser(TerrainUserOf(user)); }
void TerrainData_CUSTOM_RemoveUser(MonoObject* self, MonoObject* user) { Self<TerrainData>(self).RemoveUser(TerrainUserOf(user)); }

int TerrainData_Get_Custom_PropHeightmapWidth(MonoObject* self) { return HeightmapOf(self).GetWidth(); }
int TerrainData_Get_Custom_PropHeightmapHeight(MonoObject* self) { return HeightmapOf(self).GetHeight(); }
// The resolution reads back as the width, so a script sees the size the heightmap really has. That
// need not be the number it asked for: the constructor asks for 0 and gets 33.
int TerrainData_Get_Custom_PropHeightmapResolution(MonoObject* self) { return HeightmapOf(self).GetWidth(); }
void TerrainData_Set_Custom_PropHeightmapResolution(MonoObject* self, int value) { HeightmapOf(self).SetResolution(value); }
// Structs cross the call by address: a getter writes through the pointer it is given and a setter
// reads through a reference, while ints and floats travel by value. The signatures have to keep to
// what the managed declarations pass.
void TerrainData_CUSTOM_INTERNAL_get_heightmapScale(MonoObject* self, Vector3f* value) { *value = HeightmapOf(self).GetScale(); }
void TerrainData_CUSTOM_INTERNAL_get_size(MonoObject* self, Vector3f* value) { *value = HeightmapOf(self).GetSize(); }
void TerrainData_CUSTOM_INTERNAL_set_size(MonoObject* self, const Vector3f& value) { HeightmapOf(self).SetSize(value); }
float TerrainData_Get_Custom_PropThickness(MonoObject* self) { return HeightmapOf(self).GetThickness(); }
void TerrainData_Set_Custom_PropThickness(MonoObject* self, float value) { HeightmapOf(self).SetThickness(value); }
float TerrainData_CUSTOM_GetHeight(MonoObject* self, int x, int y) { return HeightmapOf(self).GetHeight(x, y); }
float TerrainData_CUSTOM_GetInterpolatedHeight(MonoObject* self, float x, float y)
{
    return HeightmapOf(self).GetInterpolatedHeight(x, y);
}

float TerrainData_CUSTOM_GetSteepness(MonoObject* self, float x, float y) { return HeightmapOf(self).GetSteepness(x, y); }
void TerrainData_CUSTOM_INTERNAL_CALL_GetInterpolatedNormal(MonoObject* self, float x, float y, Vector3f* value)
{
    *value = HeightmapOf(self).GetInterpolatedNormal(x, y);
}
// Works on the number alone: there is no self and no asset to unwrap, so a script can ask before
// it has made a TerrainData.
int TerrainData_CUSTOM_GetAdjustedSize(int size) { return Heightmap::GetAdjustedSize(size); }

MonoArray* TerrainData_CUSTOM_GetHeights(MonoObject* self, int xBase, int yBase, int width, int height)
{
    // The four sums are tested before the asset.
    RaiseIfRefused(TerrainScriptArguments::GetHeightsSigns(xBase, yBase, width, height));
    // From here on a missing asset raises. The bounds test needs the heightmap, so it can only
    // follow the unwrap, and both come before the array is made: a refused call allocates nothing.
    const Heightmap& heightmap = HeightmapOf(self);
    RaiseIfRefused(TerrainScriptArguments::GetHeightsBounds(heightmap, xBase, yBase, width, height));
    // Rows come first: the script indexes the result as [y, x]. With width 3 and height 2 it is a
    // float[2, 3] of 6 elements, and the element at x = 2, y = 1 is number 1 * 3 + 2 = 5 in
    // memory, the last one.
    MonoArray* array = scripting_array_new_2d(mono_get_single_class(), sizeof(float), (uint32_t)height, (uint32_t)width);
    // An empty rectangle still returns an array of that shape, not null. The copy is left out
    // because such an array has no element 0 to take the address of.
    if (width > 0 && height > 0)
        heightmap.GetHeights(xBase, yBase, width, height, static_cast<float*>(scripting_array_element_ptr(array, 0, sizeof(float))));
    return array;
}

// The common body of the two setters below. The delay flag goes on to SetHeights and also decides
// whether the trees are placed again at the end.
void SetHeightsFromScript(MonoObject* self, int xBase, int yBase, int width, int height, MonoArray* heights, bool delay)
{
    TerrainData& data = Self<TerrainData>(self);
    // The view reads the managed array where it lies, with no copy. Its length is compared with
    // width * height * 1, so it counts the elements of both dimensions: a rectangle 3 wide and 2
    // high takes 6 floats. The test must come before SetHeights, which gets only the bare pointer
    // and no length.
    const ScriptingArrayView<float> values(heights);
    RaiseIfRefused(TerrainScriptArguments::ArrayMatchesRectangle(values.length, width, height, 1));
    data.GetHeightmap().SetHeights(xBase, yBase, width, height, values.data, delay);
    // Trees stand on the ground, so they are placed again once the new heights are in; before
    // SetHeights they would be placed on the old ones. A delayed edit leaves them where they are,
    // and RecalculateTreePositions can be called for them later.
    if (!delay)
        data.GetTreeDatabase().RecalculateTreePositions();
}

void TerrainData_CUSTOM_Internal_SetHeights(MonoObject* self, int xBase, int yBase, int width, int height, MonoArray* heights)
{
    SetHeightsFromScript(self, xBase, yBase, width, height, heights, false);
}

void TerrainData_CUSTOM_Internal_SetHeightsDelayLOD(MonoObject* self, int xBase, int yBase, int width, int height,
                                                    MonoArray* heights)
{
    SetHeightsFromScript(self, xBase, yBase, width, height, heights, true);
}

// The detail counterpart of HeightmapOf: a live reference into the asset, which is what lets the
// waving-grass setters assign to its fields directly.
DetailDatabase& DetailsOf(MonoObject* self)
{
    return Self<TerrainData>(self).GetDetailDatabase();
}

// The waving-grass values are read and written as they are; nothing is notified.
float TerrainData_Get_Custom_PropWavingGrassStrength(MonoObject* self) { return DetailsOf(self).m_WavingGrassStrength; }
void TerrainData_Set_Custom_PropWavingGrassStrength(MonoObject* self, float value) { DetailsOf(self).m_WavingGrassStrength = value; }
float TerrainData_Get_Custom_PropWavingGrassAmount(MonoObject* self) { return DetailsOf(self).m_WavingGrassAmount; }
void TerrainData_Set_Custom_PropWavingGrassAmount(MonoObject* self, float value) { DetailsOf(self).m_WavingGrassAmount = value; }
float TerrainData_Get_Custom_PropWavingGrassSpeed(MonoObject* self) { return DetailsOf(self).m_WavingGrassSpeed; }
void TerrainData_Set_Custom_PropWavingGrassSpeed(MonoObject* self, float value) { DetailsOf(self).m_WavingGrassSpeed = value; }
void TerrainData_CUSTOM_INTERNAL_get_wavingGrassTint(MonoObject* self, ColorRGBAf* value) { *value = DetailsOf(self).m_WavingGrassTint; }
void TerrainData_CUSTOM_INTERNAL_set_wavingGrassTint(MonoObject* self, const ColorRGBAf& value) { DetailsOf(self).m_WavingGrassTint = value; }

// Width, height and resolution are one value: the details are square.
int TerrainData_Get_Custom_PropDetailWidth(MonoObject* self) { return DetailsOf(self).GetResolution(); }
int TerrainData_Get_Custom_PropDetailHeight(MonoObject* self) { return DetailsOf(self).GetResolution(); }
int TerrainData_Get_Custom_PropDetailResolution(MonoObject* self) { return DetailsOf(self).GetResolution(); }
int TerrainData_Get_Custom_PropDetailResolutionPerPatch(MonoObject* self) { return DetailsOf(self).GetPatchSamples(); }
void TerrainData_CUSTOM_SetDetailResolution(MonoObject* self, int resolution, int resolutionPerPatch)
{
    DetailsOf(self).SetDetailResolution(resolution, resolutionPerPatch);
}
void TerrainData_CUSTOM_ResetDirtyDetails(MonoObject* self) { DetailsOf(self).ResetDirtyDetails(); }
void TerrainData_CUSTOM_RefreshPrototypes(MonoObject* self)
{
    // One script call covers both databases, details first and trees second. The asset is
    // unwrapped once, so a missing one raises before either is refreshed.
    TerrainData& data = Self<TerrainData>(self);
    data.GetDetailDatabase().RefreshPrototypes();
    data.GetTreeDatabase().RefreshPrototypes();
}

// Builds new managed objects from the native records, one for each prototype, through
// DetailPrototypeToMono. The script holds copies: changing a field of one does nothing to the
// asset until the array is assigned back through the setter.
MonoArray* TerrainData_Get_Custom_PropDetailPrototypes(MonoObject* self)
{
    const std::vector<DetailPrototype>& prototypes = DetailsOf(self).GetDetailPrototypes();
    return ScriptingClassArrayFromRecords<MonoDetailPrototype>(GetTerrainScriptingClasses().detailPrototype, prototypes.data(),
                                                               prototypes.size(), &DetailPrototypeToMono);
}

// Reads one element of a managed DetailPrototype array. The class is a reference type, so the
// element is a pointer to an object whose fields begin after the object header. The copy skips
// that header and takes the rest as a MonoDetailPrototype, whose fields must therefore match the
// managed class in order, size and padding.
void DetailPrototypeFromManagedObject(MonoObject* element, DetailPrototype& prototype)
{
    MonoDetailPrototype record;
    std::memcpy(&record, reinterpret_cast<const char*>(element) + kScriptingObjectHeaderSize, sizeof(record));
    DetailPrototypeToCpp(record, prototype);
}

void TerrainData_Set_Custom_PropDetailPrototypes(MonoObject* self, MonoArray* value)
{
    // The asset is unwrapped before the array is read. The elements are converted into a local
    // vector first and handed over as a whole, so the stored prototypes stay as they were until
    // the last element is done.
    DetailDatabase& details = DetailsOf(self);
    std::vector<DetailPrototype> prototypes;
    ScriptingClassArrayToVector(value, prototypes, &DetailPrototypeFromManagedObject);
    details.SetDetailPrototypes(prototypes);
}

MonoArray* TerrainData_CUSTOM_GetSupportedLayers(MonoObject* self, int xBase, int yBase, int totalWidth, int totalHeight)
{
    const DetailDatabase& details = DetailsOf(self);
    // The database is asked twice. With a null buffer it only reports how many layers there are,
    // which gives the length of the array; the second call writes into that array. Both calls must
    // name the same rectangle, or the second could write more than the first counted.
    const int count = details.GetSupportedLayers(xBase, yBase, totalWidth, totalHeight, nullptr);
    int* layers = nullptr;
    MonoArray* array = CreateScriptingArray(mono_get_int32_class(), (uint32_t)count, layers);
    // With no layer in the rectangle the script gets an empty array, not null, and the second call
    // is left out as there is nothing to write to.
    if (count > 0)
        details.GetSupportedLayers(xBase, yBase, totalWidth, totalHeight, layers);
    return array;
}

MonoArray* TerrainData_CUSTOM_GetDetailLayer(MonoObject* self, int xBase, int yBase, int width, int height, int layer)
{
    // A negative size is refused before the asset is looked at; how long a
    // side may be is what the asset's detail layers can hold, so the zeroed
    // result is made once the asset is found (a missing one raises before).
    const char* refused = TerrainScriptArguments::ResultRectangle(width, height);
    // Raised as System.OverflowException and not through RaiseIfRefused, which would make it an
    // ArgumentException. Script code that catches by type sees the difference, so the two tests
    // here keep their own raise.
    if (refused != nullptr)
        Scripting::RaiseManagedException("System", "OverflowException", "%s", refused);
    // The second test needs the asset's own limits, so it follows the unwrap; the pointer is
    // reused for its result.
    const DetailDatabase& details = DetailsOf(self);
    refused = TerrainScriptArguments::DetailLayerRectangle(details, width, height);
    if (refused != nullptr)
        Scripting::RaiseManagedException("System", "OverflowException", "%s", refused);
    // Rows first, as in GetHeights: [y, x], with height as the first dimension. Elements that
    // GetLayer leaves alone read as 0, since a new managed array starts zeroed.
    MonoArray* array = scripting_array_new_2d(mono_get_int32_class(), sizeof(int), (uint32_t)height, (uint32_t)width);
    if (width > 0 && height > 0)
        details.GetLayer(xBase, yBase, width, height, layer, static_cast<int*>(scripting_array_element_ptr(array, 0, sizeof(int))));
    return array;
}

void TerrainData_CUSTOM_Internal_SetDetailLayer(MonoObject* self, int xBase, int yBase, int totalWidth, int totalHeight,
                                                int detailIndex, MonoArray* data)
{
    // The asset comes first, then the array, then its length against the rectangle: 4 by 4 details
    // take 16 ints. SetLayer gets a pointer without a length, so this is the last place where the
    // two can be compared.
    DetailDatabase& details = DetailsOf(self);
    const ScriptingArrayView<int> values(data);
    RaiseIfRefused(TerrainScriptArguments::ArrayMatchesRectangle(values.length, totalWidth, totalHeight, 1));
    // A side of zero leaves nothing to write, so the call ends quietly without reaching the layer.
    if (totalWidth > 0 && totalHeight > 0)
        details.SetLayer(xBase, yBase, totalWidth, totalHeight, detailIndex, values.data);
}

// Tree instances travel as raw records: the managed struct has the native layout.
static_assert(sizeof(TreeInstance) == 40, "the managed TreeInstance is 40 bytes");

// Gives the live database, not a copy. GetInstances on it is the vector the database itself works
// with, so whoever changes that vector directly has to tell the database afterwards.
TreeDatabase& TreesOf(MonoObject* self)
{
    return Self<TerrainData>(self).GetTreeDatabase();
}

MonoArray* TerrainData_Get_Custom_PropTreeInstances(MonoObject* self)
{
    // The records are copied byte for byte, which works because they are plain values with no
    // managed references in them. Three trees copy 3 * 40 = 120 bytes. A field added on one side
    // only would shift every element after the first, and the size assertion above is there to
    // stop the build for the native side.
    const std::vector<TreeInstance>& instances = TreesOf(self).GetInstances();
    TreeInstance* elements = nullptr;
    MonoArray* array = CreateScriptingArray(GetTerrainScriptingClasses().treeInstance, (uint32_t)instances.size(), elements);
    if (!instances.empty())
        std::memcpy(static_cast<void*>(elements), instances.data(), instances.size() * sizeof(TreeInstance));
    return array;
}

void TerrainData_Set_Custom_PropTreeInstances(MonoObject* self, MonoArray* value)
{
    // Tested before the asset is unwrapped, so a null array raises even when the asset is missing
    // too. Null is not a way to clear the trees; an empty array is.
    Scripting::RaiseIfNull(reinterpret_cast<MonoObject*>(value));
    TreeDatabase& trees = TreesOf(self);
    const ScriptingArrayView<TreeInstance> given(value);
    // The new list replaces the old one completely; nothing is merged. The vector is written
    // directly, without the database taking part, so UpdateTreeInstances must follow to bring the
    // rest of it in line with the new list.
    trees.GetInstances().assign(given.data, given.data + given.length);
    trees.UpdateTreeInstances();
}

// Guards the direct indexing in the two calls below, where operator[] tests nothing and a negative
// index cast to size_t would become a huge one. With 5 trees the valid indices are 0 to 4. It
// raises an out-of-range exception, not the ArgumentException of RaiseIfRefused.
void RaiseIfNoTreeInstance(const TreeDatabase& trees, int index)
{
    if (const char* refused = TerrainScriptArguments::TreeInstanceIndex(index, trees.GetInstances().size()))
        Scripting::RaiseOutOfRangeException("%s", refused);
}

void TerrainData_CUSTOM_INTERNAL_CALL_GetTreeInstance(MonoObject* self, int index, TreeInstance* value)
{
    const TreeDatabase& trees = TreesOf(self);
    RaiseIfNoTreeInstance(trees, index);
    *value = trees.GetInstances()[(size_t)index];
}

void TerrainData_CUSTOM_INTERNAL_CALL_SetTreeInstance(MonoObject* self, int index, const TreeInstance& instance)
{
    TreeDatabase& trees = TreesOf(self);
    // The index has to be tested first because the next test already reads the stored tree at that
    // index. It compares the old record with the new one and may refuse the change, all before
    // SetTree alters anything.
    RaiseIfNoTreeInstance(trees, index);
    RaiseIfRefused(TerrainScriptArguments::TreeInstanceChange(trees.GetInstances()[(size_t)index], instance));
    trees.SetTree(index, instance);
}

int TerrainData_Get_Custom_PropTreeInstanceCount(MonoObject* self) { return (int)TreesOf(self).GetInstances().size(); }

MonoArray* TerrainData_Get_Custom_PropTreePrototypes(MonoObject* self)
{
    // As with the detail prototypes, the script gets fresh objects, so an edit to one takes effect
    // only when the array is assigned back.
    const std::vector<TreePrototype>& prototypes = TreesOf(self).GetTreePrototypes();
    return ScriptingClassArrayFromRecords<MonoTreePrototype>(GetTerrainScriptingClasses().treePrototype, prototypes.data(),
                                                             prototypes.size(), &TreePrototypeToMono);
}

// The same header-skipping copy as DetailPrototypeFromManagedObject, here for the fields of
// MonoTreePrototype; the matching layout is needed for the same reason.
void TreePrototypeFromManagedObject(MonoObject* element, TreePrototype& prototype)
{
    MonoTreePrototype record;
    std::memcpy(&record, reinterpret_cast<const char*>(element) + kScriptingObjectHeaderSize, sizeof(record));
    TreePrototypeToCpp(record, prototype);
}

void TerrainData_Set_Custom_PropTreePrototypes(MonoObject* self, MonoArray* value)
{
    // Converts everything into a local vector before the database sees any of it, so
    // SetTreePrototypes always gets a complete list and replaces the old one in a single step.
    TreeDatabase& trees = TreesOf(self);
    std::vector<TreePrototype> prototypes;
    ScriptingClassArrayToVector(value, prototypes, &TreePrototypeFromManagedObject);
    trees.SetTreePrototypes(prototypes);
}

void TerrainData_CUSTOM_RemoveTreePrototype(MonoObject* self, int index) { TreesOf(self).RemoveTreePrototype(index); }
void TerrainData_CUSTOM_RemoveDetailPrototype(MonoObject* self, int index) { DetailsOf(self).RemoveDetailPrototype(index); }
void TerrainData_CUSTOM_RecalculateTreePositions(MonoObject* self) { TreesOf(self).RecalculateTreePositions(); }
bool TerrainData_CUSTOM_NeedUpgradeScaledTreePrototypes(MonoObject* self) { return TreesOf(self).NeedUpgradeScaledPrototypes(); }
// The upgrade is this one flag: from here on the scale of the prototypes is no longer ignored. No
// tree instance is rewritten by the call.
void TerrainData_CUSTOM_UpgradeScaledTreePrototype(MonoObject* self) { TreesOf(self).m_IgnorePrototypeScale = false; }

SplatDatabase& SplatsOf(MonoObject* self)
{
    return Self<TerrainData>(self).GetSplatDatabase();
}

// The depth of the splat database is the number of layers, the third dimension of the arrays that
// GetAlphamaps returns and SetAlphamaps expects.
int TerrainData_Get_Custom_PropAlphamapLayers(MonoObject* self) { return SplatsOf(self).GetDepth(); }

MonoArray* TerrainData_CUSTOM_GetAlphamaps(MonoObject* self, int x, int y, int width, int height)
{
    // The signs are tested before the asset, the alphamap's edges after it.
    RaiseIfRefused(TerrainScriptArguments::GetAlphamapsSigns(x, y, width, height));
    SplatDatabase& splats = SplatsOf(self);
    RaiseIfRefused(TerrainScriptArguments::AlphamapRectangle(splats.GetAlphamapResolution(), x, y, width, height,
                                                             TerrainScriptArguments::kGetAlphamapsInvalid));
    // The layer count comes from the asset and not from the script. The array is indexed [y, x,
    // layer], with the layers of one point next to each other. For width 2, height 3 and 4 layers
    // it holds 24 floats, and x = 1, y = 2, layer 3 is number (2 * 2 + 1) * 4 + 3 = 23, the last.
    const int layers = splats.GetDepth();
    MonoArray* array = scripting_array_new_3d(mono_get_single_class(), sizeof(float), (uint32_t)height, (uint32_t)width,
                                              (uint32_t)layers);
    // An asset without layers gives an array whose third dimension is 0, and nothing is copied.
    // The casts to unsigned rely on the sign test at the top, as a negative value would turn into
    // a very large one.
    if (width > 0 && height > 0 && layers > 0)
        splats.GetAlphamaps((unsigned)x, (unsigned)y, (unsigned)width, (unsigned)height,
                            static_cast<float*>(scripting_array_element_ptr(array, 0, sizeof(float))));
    return array;
}

void TerrainData_CUSTOM_Internal_SetAlphamaps(MonoObject* self, int x, int y, int width, int height, MonoArray* map)
{
    // The asset is needed before the first test, because the expected length includes its depth: 2
    // by 2 points with 4 layers take 16 floats. A script that changes the number of splat
    // prototypes must therefore size its next array by the new count. The edges are tested as in
    // GetAlphamaps, but with the message for writing.
    SplatDatabase& splats = SplatsOf(self);
    const ScriptingArrayView<float> values(map);
    RaiseIfRefused(TerrainScriptArguments::ArrayMatchesRectangle(values.length, width, height, splats.GetDepth()));
    RaiseIfRefused(TerrainScriptArguments::AlphamapRectangle(splats.GetAlphamapResolution(), x, y, width, height,
                                                             TerrainScriptArguments::kSetAlphamapsInvalid));
    splats.SetAlphamaps(x, y, width, height, values.data);
}

// The alphamaps are square: width, height and resolution are one value.
int TerrainData_Get_Custom_PropAlphamapResolution(MonoObject* self) { return SplatsOf(self).GetAlphamapResolution(); }
void TerrainData_Set_Custom_PropAlphamapResolution(MonoObject* self, int value) { SplatsOf(self).SetAlphamapResolution(value); }
int TerrainData_Get_Custom_PropAlphamapWidth(MonoObject* self) { return SplatsOf(self).GetAlphamapResolution(); }
int TerrainData_Get_Custom_PropAlphamapHeight(MonoObject* self) { return SplatsOf(self).GetAlphamapResolution(); }
int TerrainData_Get_Custom_PropBaseMapResolution(MonoObject* self) { return SplatsOf(self).GetBaseMapResolution(); }
void TerrainData_Set_Custom_PropBaseMapResolution(MonoObject* self, int value) { SplatsOf(self).SetBaseMapResolution(value); }
void TerrainData_CUSTOM_RecalculateBasemapIfDirty(MonoObject* self) { SplatsOf(self).RecalculateBasemapIfDirty(); }
void TerrainData_CUSTOM_SetBasemapDirty(MonoObject* self, bool dirty) { SplatsOf(self).SetBasemapDirty(dirty); }
// The database keeps native textures; Wrap gives the script object for the one at this index.
MonoObject* TerrainData_CUSTOM_GetAlphamapTexture(MonoObject* self, int index) { return Wrap(SplatsOf(self).GetAlphaTexture(index)); }
int TerrainData_Get_Custom_PropAlphamapTextureCount(MonoObject* self) { return SplatsOf(self).GetAlphaTextureCount(); }

MonoArray* TerrainData_Get_Custom_PropSplatPrototypes(MonoObject* self)
{
    const std::vector<SplatPrototype>& prototypes = SplatsOf(self).GetSplatPrototypes();
    return ScriptingClassArrayFromRecords<MonoSplatPrototype>(GetTerrainScriptingClasses().splatPrototype, prototypes.data(),
                                                              prototypes.size(), &SplatPrototypeToMono);
}

// The splat version of the header-skipping copy; MonoSplatPrototype has to mirror the managed
// class field by field.
void SplatPrototypeFromManagedObject(MonoObject* element, SplatPrototype& prototype)
{
    MonoSplatPrototype record;
    std::memcpy(&record, reinterpret_cast<const char*>(element) + kScriptingObjectHeaderSize, sizeof(record));
    SplatPrototypeToCpp(record, prototype);
}

void TerrainData_Set_Custom_PropSplatPrototypes(MonoObject* self, MonoArray* value)
{
    // A refused count raises before any element is converted, so the stored prototypes stay as
    // they are. At four layers to an alphamap, 5 prototypes already need a second one.
    SplatDatabase& splats = SplatsOf(self);
    // Each four layers make an alphamap: the count is bounded before any is made.
    RaiseIfRefused(TerrainScriptArguments::SplatPrototypeCount(scripting_array_length_safe(value)));
    std::vector<SplatPrototype> prototypes;
    ScriptingClassArrayToVector(value, prototypes, &SplatPrototypeFromManagedObject);
    splats.SetSplatPrototypes(prototypes);
}

void TerrainData_CUSTOM_AddTree(MonoObject* self, const TreeInstance& tree) { TreesOf(self).AddTree(tree); }

int TerrainData_CUSTOM_INTERNAL_CALL_RemoveTrees(MonoObject* self, const Vector2f& position, float radius, int prototypeIndex)
{
    return TreesOf(self).RemoveTrees(position, radius, prototypeIndex);
}

// OrvelEngine.Terrain

// Plain reads and writes of the component's settings: no range checks, nothing else happens.
#define ORVEL_TERRAIN_FIELD(Name, Type, SetType, member, store)                                      \
    Type Terrain_Get_Custom_Prop##Name(MonoObject* self) { return Self<Terrain>(self).member; } \
    void Terrain_Set_Custom_Prop##Name(MonoObject* self, SetType value) { Self<Terrain>(self).member = store; }
// Each row makes a getter and a setter under the names the registration table looks for. The
// script name and the member can differ, as in BasemapDistance, kept in m_SplatMapDistance. The
// switches arrive as a byte and are stored as value != 0, so a 2 counts as true like a 1.
ORVEL_TERRAIN_FIELD(EditorRenderFlags, int, int, m_EditorRenderFlags, value)
ORVEL_TERRAIN_FIELD(TreeDistance, float, float, m_TreeDistance, value)
ORVEL_TERRAIN_FIELD(TreeBillboardDistance, float, float, m_TreeBillboardDistance, value)
ORVEL_TERRAIN_FIELD(TreeCrossFadeLength, float, float, m_TreeCrossFadeLength, value)
ORVEL_TERRAIN_FIELD(TreeMaximumFullLODCount, int, int, m_TreeMaximumFullLODCount, value)
ORVEL_TERRAIN_FIELD(DetailObjectDistance, float, float, m_DetailObjectDistance, value)
ORVEL_TERRAIN_FIELD(HeightmapPixelError, float, float, m_HeightmapPixelError, value)
ORVEL_TERRAIN_FIELD(HeightmapMaximumLOD, int, int, m_HeightmapMaximumLOD, value)
ORVEL_TERRAIN_FIELD(BasemapDistance, float, float, m_SplatMapDistance, value)
ORVEL_TERRAIN_FIELD(CollectDetailPatches, bool, unsigned char, m_CollectDetailPatches, value != 0)
ORVEL_TERRAIN_FIELD(CastShadows, bool, unsigned char, m_CastShadows, value != 0)
ORVEL_TERRAIN_FIELD(ReflectionProbeUsage, int, int, m_ReflectionProbeUsage, value)
ORVEL_TERRAIN_FIELD(DrawHeightmap, bool, unsigned char, m_DrawHeightmap, value != 0)
ORVEL_TERRAIN_FIELD(DrawTreesAndFoliage, bool, unsigned char, m_DrawTreesAndFoliage, value != 0)
#undef ORVEL_TERRAIN_FIELD

float Terrain_Get_Custom_PropLegacyShininess(MonoObject* self) { return Self<Terrain>(self).GetLegacyShininess(); }
int Terrain_Get_Custom_PropMaterialType(MonoObject* self) { return (int)Self<Terrain>(self).GetMaterialType(); }
void Terrain_Set_Custom_PropMaterialType(MonoObject* self, int value)
{
    Self<Terrain>(self).SetMaterialType(static_cast<Terrain::MaterialType>(value));
}
void Terrain_Set_Custom_PropLegacyShininess(MonoObject* self, float value) { Self<Terrain>(self).SetLegacyShininess(value); }

// Light-map indices: type 0 the baked one, 1 the realtime one; "none" (0xFFFF) reads as -1.
int TerrainLightmapIndexToScript(uint16_t index) { return index == 0xFFFF ? -1 : (int)index; }
// The index is kept in 16 bits, so without the conversion "none" would reach the script as 65535.
// Other values pass unchanged: 3 stays 3 and 0xFFFE reads as 65534.
int Terrain_Get_Custom_PropLightmapIndex(MonoObject* self) { return TerrainLightmapIndexToScript(Self<Terrain>(self).GetLightmapIndex(0)); }
// The setter has no matching conversion here: the int goes on as given, and turning -1 into the
// stored form is up to SetLightmapIndex.
void Terrain_Set_Custom_PropLightmapIndex(MonoObject* self, int value) { Self<Terrain>(self).SetLightmapIndex(value, 0); }
int Terrain_Get_Custom_PropRealtimeLightmapIndex(MonoObject* self)
{
    return TerrainLightmapIndexToScript(Self<Terrain>(self).GetLightmapIndex(1));
}
void Terrain_Set_Custom_PropRealtimeLightmapIndex(MonoObject* self, int value) { Self<Terrain>(self).SetLightmapIndex(value, 1); }
// The scale and offset use the same numbers as the indices, 0 for baked and 1 for realtime. An
// index and its scale and offset belong together, so the number must agree across the getters and
// setters of one kind.
void Terrain_CUSTOM_INTERNAL_get_lightmapScaleOffset(MonoObject* self, Vector4f* value) { *value = Self<Terrain>(self).GetLightmapST(0); }
void Terrain_CUSTOM_INTERNAL_get_realtimeLightmapScaleOffset(MonoObject* self, Vector4f* value)
{
    *value = Self<Terrain>(self).GetLightmapST(1);
}
void Terrain_CUSTOM_INTERNAL_set_lightmapScaleOffset(MonoObject* self, const Vector4f& value) { Self<Terrain>(self).SetLightmapST(value, 0); }
void Terrain_CUSTOM_INTERNAL_set_realtimeLightmapScaleOffset(MonoObject* self, const Vector4f& value)
{
    Self<Terrain>(self).SetLightmapST(value, 1);
}

void Terrain_CUSTOM_GetClosestReflectionProbesInternal(MonoObject* self, MonoObject* result)
{
    // The probes are gathered in a temporary native array that ends with this call; what the
    // script keeps is the content written into the list it passed in. They are chosen by the
    // terrain's bounds in world space and its own probe usage setting.
    Terrain& terrain = Self<Terrain>(self);
    dynamic_array<ReflectionProbeBlendInfo> probes(kMemTempAlloc);
    // Without a probe manager the array stays empty, and the write below still runs, with no
    // probes to hand over.
    if (ReflectionProbes* all = GetReflectionProbes())
        all->GetClosestProbes(terrain.GetWorldAABB(), nullptr, terrain.m_ReflectionProbeUsage, probes);
    WriteReflectionProbeBlendList(result, probes);
}

MonoObject* Terrain_Get_Custom_PropMaterialTemplate(MonoObject* self)
{
    Orvel::Material* material = Self<Terrain>(self).GetMaterialTemplate();
    return Wrap(material);
}
void Terrain_Set_Custom_PropMaterialTemplate(MonoObject* self, MonoObject* value)
{
    // The material is passed as a PPtr, a reference by instance ID, and not as a bare pointer.
    // SetNeighbors below does the opposite and passes pointers.
    Self<Terrain>(self).SetMaterialTemplate(PPtrFromScriptingWrapper<Orvel::Material>(value));
}

void Terrain_CUSTOM_INTERNAL_get_legacySpecular(MonoObject* self, ColorRGBAf* value)
{
    // The colour is stored as four bytes, so a script reads back the nearest of 256 steps and not
    // what it set: 0.5 is stored as 128 and comes back as 128 / 255, about 0.502.
    const ColorRGBA32 c = Self<Terrain>(self).GetLegacySpecular();
    *value = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// Brings one channel from 0..1 to 0..255, rounded to the nearest step by adding a half before the
// cast cuts the fraction off: 0.5 gives 127.5 + 0.5 = 128, and 0.2 gives 51.5, cut to 51.
uint8_t TerrainSpecularChannelToByte(float c)
{
    if (c < 0.0f)
        return 0;
    // The limits come before the cast, which would otherwise wrap around: 1.2 would give 306 and
    // end as 50, a dark channel in place of a full one. Exactly 1 passes the test and still ends
    // at 255, from 255.5.
    if (c > 1.0f)
        return 255;
    return (uint8_t)(int)(c * 255.0f + 0.5f);
}

void Terrain_CUSTOM_INTERNAL_set_legacySpecular(MonoObject* self, const ColorRGBAf& value)
{
    Terrain& terrain = Self<Terrain>(self);
    terrain.SetLegacySpecular(ColorRGBA32(TerrainSpecularChannelToByte(value.r), TerrainSpecularChannelToByte(value.g),
                                          TerrainSpecularChannelToByte(value.b), TerrainSpecularChannelToByte(value.a)));
}
float Terrain_Get_Custom_PropDetailObjectDensity(MonoObject* self) { return Self<Terrain>(self).GetDetailObjectDensity(); }
void Terrain_Set_Custom_PropDetailObjectDensity(MonoObject* self, float value) { Self<Terrain>(self).SetDetailObjectDensity(value); }

MonoObject* Terrain_Get_Custom_PropTerrainData(MonoObject* self)
{
    TerrainData* data = Self<Terrain>(self).GetTerrainData();
    return Wrap(data);
}

void Terrain_Set_Custom_PropTerrainData(MonoObject* self, MonoObject* value)
{
    Self<Terrain>(self).SetTerrainData(PPtrFromScriptingWrapper<TerrainData>(value));
}

float Terrain_CUSTOM_INTERNAL_CALL_SampleHeight(MonoObject* self, const Vector3f& worldPosition)
{
    return Self<Terrain>(self).SampleHeight(worldPosition);
}

void Terrain_CUSTOM_INTERNAL_CALL_GetPosition(MonoObject* self, Vector3f* value)
{
    *value = Self<Terrain>(self).GetPosition();
}

// The closing step for heights written with SetHeightsDelayLOD. Those calls go to the asset, this
// one to the terrain component.
void Terrain_CUSTOM_ApplyDelayedHeightmapModification(MonoObject* self) { Self<Terrain>(self).ApplyDelayedHeightmapModification(); }

void Terrain_CUSTOM_SetNeighbors(MonoObject* self, MonoObject* left, MonoObject* top, MonoObject* right, MonoObject* bottom)
{
    // The order is left, top, right, bottom, the same as in the managed call. All four have one
    // type, so a swapped pair would still compile and join the terrains at the wrong edges.
    Self<Terrain>(self).SetNeighbors(ReadOnlyScriptingObjectOfType<Terrain>(left).GetPtr(),
                                     ReadOnlyScriptingObjectOfType<Terrain>(top).GetPtr(),
                                     ReadOnlyScriptingObjectOfType<Terrain>(right).GetPtr(),
                                     ReadOnlyScriptingObjectOfType<Terrain>(bottom).GetPtr());
}

void Terrain_CUSTOM_Flush(MonoObject* self) { Self<Terrain>(self).Flush(); }

void Terrain_CUSTOM_INTERNAL_CALL_AddTreeInstance(MonoObject* self, const TreeInstance& instance)
{
    Self<Terrain>(self).AddTreeInstance(instance);
}

// Goes through the component, not straight to the asset's tree database as the TerrainData call of
// the same name does, and returns nothing to the script where that one returns an int.
void Terrain_CUSTOM_INTERNAL_CALL_RemoveTrees(MonoObject* self, const Vector2f& position, float radius, int prototypeIndex)
{
    Self<Terrain>(self).RemoveTrees(position, radius, prototypeIndex);
}

MonoObject* Terrain_Get_Custom_PropActiveTerrain()
{
    // A static property, so there is no self. The manager can be absent, and the script then reads
    // null as if there were no active terrain.
    ITerrainManager* manager = GetITerrainManager();
    return manager != nullptr ? Wrap(manager->GetActiveTerrain()) : nullptr;
}

MonoArray* Terrain_Get_Custom_PropActiveTerrains()
{
    ITerrainManager* manager = GetITerrainManager();
    // Stands in for the list when there is no manager, so the code below needs no second path and
    // the script gets an empty array in that case, not null.
    static const ITerrainManager::TerrainList kNone;
    const ITerrainManager::TerrainList& terrains = manager != nullptr ? manager->GetActiveTerrains() : kNone;
    MonoArray* array = scripting_array_new(GetTerrainScriptingClasses().terrain, sizeof(MonoObject*), (uint32_t)terrains.size());
    uint32_t i = 0;
    // The array was sized from the same list, so the index stays inside it as long as the list
    // does not change during the loop. The references go in through mono_array_setref so that the
    // garbage collector learns of each store; a plain write into the array would bypass it.
    for (Terrain* terrain : terrains)
        mono_array_setref(array, i++, Wrap(terrain));
    return array;
}

MonoObject* Terrain_CUSTOM_CreateTerrainGameObject(MonoObject* assignTerrain)
{
    // Without a manager nothing is created and the script gets null; the asset argument is not
    // even unwrapped in that case.
    ITerrainManager* manager = GetITerrainManager();
    if (manager == nullptr)
        return nullptr;
    TerrainData* data = ReadOnlyScriptingObjectOfType<TerrainData>(assignTerrain).GetPtr();
    return Wrap(manager->CreateTerrainGameObject(data));
}

// OrvelEngine.Tree

MonoObject* Tree_Get_Custom_PropData(MonoObject* self)
{
    // The tree keeps its data as a PPtr to a plain Object, so the type is left open here. The cast
    // to a pointer finds the object behind the ID, and Wrap turns it into the script's object.
    const PPtr<Object> data = Self<Tree>(self).GetTreeData();
    return Wrap(static_cast<Object*>(data));
}

void Tree_Set_Custom_PropData(MonoObject* self, MonoObject* value)
{
    // Only the instance ID is taken from the wrapper and stored; no native pointer is asked for on
    // the way.
    PPtr<Object> data;
    data.SetInstanceID(ReadOnlyScriptingObjectOfType<Object>(value).GetInstanceIDFromWrapper());
    Self<Tree>(self).SetTreeData(data);
}

bool Tree_Get_Custom_PropHasSpeedTreeWind(MonoObject* self)
{
    // Works on the instance ID without using the asset itself. An ID of 0 means none was set, and
    // a nonzero one counts only while its object is available, so a wind asset that has gone reads
    // as false.
    const int asset = Self<Tree>(self).GetSpeedTreeWindAsset().GetInstanceID();
    return asset != 0 && IsObjectAvailable(asset);
}
}

void ExportTerrainDataBindings()
{
// The shared header registers whatever table this macro names, so the macro has to be defined
// before the include. The table must be expanded in this source file because the functions above
// are in an unnamed namespace and cannot be reached from elsewhere.
#define ORVEL_ICALL_TABLE "Runtime/Terrain/TerrainDataBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportTerrainsBindings()
{
// The same mechanism with the other table, for the functions of Terrain; the macro name is used
// again with a new value.
#define ORVEL_ICALL_TABLE "Runtime/Terrain/TerrainsBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
