#pragma once
// The record of one realtime lightmap atlas: its three slot textures, which of
// them must be uploaded, how many system outputs write into it and how many
// scene-mapping records name it.

#include <atomic>
#include <cstdint>

#include "Platform/Enlighten/EnlightenKit.h"

// The index of an atlas slot: 0 irradiance, 1 directional output, 2 directionality.
enum DynamicTextureType
{
    kDynamicTextureIrradiance = 0,
    kDynamicTextureDirectional = 1,
    kDynamicTextureDirectionality = 2,
    kDynamicTextureTypeCount = 3
};

// The kit's directional output maps to slot 1, every other output to slot 0.
DynamicTextureType GetDynamicTextureType(Enlighten::OutputTextureType type);

struct DynamicOutputTextures
{
    DynamicOutputTextures();
    // Releases the textures (as ReleaseTextures).
    ~DynamicOutputTextures();
    DynamicOutputTextures(const DynamicOutputTextures&) = delete;
    DynamicOutputTextures& operator=(const DynamicOutputTextures&) = delete;

    // Destroys the slot textures that exist; while the atlas has users it logs
    // an error and destroys nothing.
    void ReleaseTextures();

    int32_t textureIDs[kDynamicTextureTypeCount];
    bool updated[kDynamicTextureTypeCount];
    std::atomic<int32_t> users;
    std::atomic<int32_t> renderReferences;
};
