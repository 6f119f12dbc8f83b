#pragma once

// The built-in sprite material that sprite renderers take by default
// (Scenes/SpritesScene.cpp draws with the same shader).

namespace SampleData
{
class DataFile;
class FileWriterPersistentManager;
}

/// "Sprites-Default.shader" (path ID 10753, texture times vertex colour, alpha
/// blended) and "Sprites-Default.mat" (path ID 10754) drawing with it, in the
/// built-in resource file.
void AddSpriteDefaultResources(SampleData::DataFile& resources, SampleData::FileWriterPersistentManager& persistent);
