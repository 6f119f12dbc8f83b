#pragma once

// The legacy GUI layer of "Canvas" (Scenes/CanvasGUILayer.cpp) and the
// built-in GUI texture shader it draws with.

class Camera;
namespace SampleData
{
class DataFile;
class SceneWriter;
}

/// A GUI layer on camera and the scene's GUI textures: "Frame", "Back" and
/// "Front" stacked in the upper right, "Hidden" in the lower left on a layer
/// the camera leaves out.
void AddCanvasGUILayer(SampleData::SceneWriter& scene, Camera& camera);
/// "Internal-GUITexture.shader" (path ID 9002) in the built-in resource file.
void AddGUITextureShaderResource(SampleData::DataFile& resources);
