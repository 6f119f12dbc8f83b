/*
 * Defines, for each terrain record, one Transfer template that lists its fields in stored order,
 * so the same body serves each kind of transfer. DetailDatabase pulls in the tree records through
 * its TreeDatabase, while splats and heightmap stand alone. The order of the calls, the name
 * strings and the Align calls together form the stored layout; changing one of them changes the
 * format. Version checks come after the fields they depend on and fix up data from older records.
 */
#pragma once

// The stored forms of the terrain asset's records. Included by the asset's
// own source only, where every transfer kind instantiates them.

#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/TransferFunctions/AABBTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ScriptValueTransfers.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Shaders/OrvelPropertySheetTransfer.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Textures/Texture2D.h"

/// The meta flag of vector and float-colour nodes that editors show on one line.
const TransferMetaFlags kTerrainInlineFieldFlag = (TransferMetaFlags)0x200000;

template<class TransferFunction>
void SplatPrototype::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(normalMap, "normalMap");
    transfer.Transfer(tileSize, "tileSize", kTerrainInlineFieldFlag);
    transfer.Transfer(tileOffset, "tileOffset", kTerrainInlineFieldFlag);
    transfer.Transfer(specularMetallic, "specularMetallic", kTerrainInlineFieldFlag);
    transfer.Transfer(smoothness, "smoothness");
}

// Align closes the record after the two material flags, so that whatever is stored next starts at
// an aligned position.
template<class TransferFunction>
void SplatDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Splats, "m_Splats");
    transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
    transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
    transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_MaterialRequiresMetallic, "m_MaterialRequiresMetallic");
    transfer.Transfer(m_MaterialRequiresSmoothness, "m_MaterialRequiresSmoothness");
    transfer.Align();
}

// Aligns twice, once after each array, because the length of an array does not guarantee that the
// next field starts aligned.
template<class TransferFunction>
void DetailPatch::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(bounds, "bounds");
    transfer.Transfer(layerIndices, "layerIndices");
    transfer.Align();
    transfer.Transfer(numberOfObjects, "numberOfObjects");
    transfer.Align();
}

// The upgrade step has to stay last: it reads prototype, which must be loaded by then, and
// overwrites usePrototypeMesh. A version 1 record whose prototype ID resolves to an available
// object ends with 1, any other with 0.
template<class TransferFunction>
void DetailPrototype::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(prototype, "prototype");
    transfer.Transfer(prototypeTexture, "prototypeTexture");
    transfer.Transfer(minWidth, "minWidth");
    transfer.Transfer(maxWidth, "maxWidth");
    transfer.Transfer(minHeight, "minHeight");
    transfer.Transfer(maxHeight, "maxHeight");
    transfer.Transfer(noiseSpread, "noiseSpread");
    transfer.Transfer(bendFactor, "bendFactor");
    transfer.Transfer(healthyColor, "healthyColor", kTerrainInlineFieldFlag);
    transfer.Transfer(dryColor, "dryColor", kTerrainInlineFieldFlag);
    transfer.Transfer(lightmapFactor, "lightmapFactor");
    transfer.Transfer(renderMode, "renderMode");
    transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
    // Version 1 had no flag: a prototype that names a game object is a mesh.
    if (transfer.IsOldVersion(1))
        usePrototypeMesh = IsObjectAvailable(prototype.GetInstanceID()) ? 1 : 0;
}

template<class TransferFunction>
void TreeInstance::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(position, "position", kTerrainInlineFieldFlag);
    transfer.Transfer(widthScale, "widthScale");
    transfer.Transfer(heightScale, "heightScale");
    transfer.Transfer(rotation, "rotation");
    transfer.Transfer(color, "color");
    transfer.Transfer(lightmapColor, "lightmapColor");
    transfer.Transfer(index, "index");
}

template<class TransferFunction>
void TreePrototype::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(prefab, "prefab");
    transfer.Transfer(bendFactor, "bendFactor");
}

// The stored name m_TreeInstances differs from the member m_Instances. Renaming the member is
// harmless, but the string has to stay for existing data to be found.
template<class TransferFunction>
void TreeDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Instances, "m_TreeInstances");
    transfer.Transfer(m_TreePrototypes, "m_TreePrototypes");
}

// The tint is stored as WavingGrassTint, without the prefix its neighbours carry; the string must
// be kept as it is.
template<class TransferFunction>
void DetailDatabase::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Patches, "m_Patches");
    transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
    transfer.Transfer(m_PatchCount, "m_PatchCount");
    transfer.Transfer(m_PatchSamples, "m_PatchSamples");
    transfer.Transfer(m_RandomRotations, "m_RandomRotations");
    transfer.Transfer(m_WavingGrassTint, "WavingGrassTint", kTerrainInlineFieldFlag);
    transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
    transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
    transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
    // Calls the tree database directly rather than through transfer.Transfer with a name, so its
    // two fields land in this record at this point, between the grass settings and the atlas data.
    // The pointer must already be set, and the version step below writes through it too.
    m_TreeDatabase->Transfer(transfer);
    transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
    // Older records stored tree prototypes whose prefab scale did not count.
    if (transfer.IsVersionSmallerOrEqual(1))
        m_TreeDatabase->m_IgnorePrototypeScale = true;
}

template<class TransferFunction>
void Heightmap::Transfer(TransferFunction& transfer)
{
    // The stored order: the thickness comes before the level count.
    transfer.Transfer(m_Heights, "m_Heights");
    // The heights are an array of variable length, so the stream is aligned before the next field.
    transfer.Align();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Thickness, "m_Thickness");
    transfer.Transfer(m_Levels, "m_Levels");
    transfer.Transfer(m_Scale, "m_Scale", kTerrainInlineFieldFlag);
}
