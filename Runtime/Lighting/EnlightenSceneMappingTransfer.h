/*
 * Names the fields of the mapping and its records once, so that one set of templates serves
 * reading and writing alike. EnlightenSceneMapping::Transfer hands over whole arrays, whose
 * elements go through the record templates. The scene ranges are not part of the data: a read
 * leaves them as they were.
 */
#pragma once

// The serialized form of the GI scene mapping: five arrays of packed records
// (renderer 48 bytes, system 52, atlas 24, terrain chunks 12). Every read ends
// by rebuilding the renderer index. Included by the transfer of the owner.

#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeHash128.h"

template<class TransferFunction>
void EnlightenRendererInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem", (TransferMetaFlags)0x200000);
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
}

template<class TransferFunction>
void EnlightenSystemInformation::Transfer(TransferFunction& transfer)
{
    // A run into m_Renderers: index 5 with size 3 covers records 5, 6 and 7, so the stored order
    // of the renderers matters.
    transfer.Transfer(rendererIndex, "rendererIndex");
    transfer.Transfer(rendererSize, "rendererSize");
    transfer.Transfer(atlasIndex, "atlasIndex");
    transfer.Transfer(atlasOffsetX, "atlasOffsetX");
    transfer.Transfer(atlasOffsetY, "atlasOffsetY");
    transfer.Transfer(inputSystemHash, "inputSystemHash");
    transfer.Transfer(radiositySystemHash, "radiositySystemHash");
}

template<class TransferFunction>
void EnlightenSystemAtlasInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(atlasSize, "atlasSize");
    transfer.Transfer(atlasHash, "atlasHash");
    transfer.Transfer(firstSystemId, "firstSystemId");
}

template<class TransferFunction>
void EnlightenTerrainChunksInformation::Transfer(TransferFunction& transfer)
{
    // With firstSystemId 10 and 4 chunks in x, system 16 is chunk 6, at column 2 of row 1.
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
}

template<class TransferFunction>
void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Renderers, "m_Renderers");
    transfer.Transfer(m_Systems, "m_Systems");
    transfer.Transfer(m_Probesets, "m_Probesets");
    transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
    transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
    // The index map is derived, not stored; without the rebuild it would still describe the arrays
    // held before the read. m_Renderers must be complete by then.
    if (transfer.IsReading())
        BuildRemapTables();
}
