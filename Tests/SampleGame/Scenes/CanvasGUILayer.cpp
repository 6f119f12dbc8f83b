// "Canvas" with the legacy GUI layer: the camera draws GUI textures after its
// image. "Frame" (an 8-pixel red frame around a blue centre, drawn with
// borders of 8 so that the frame keeps its width), "Back" (green) and "Front"
// (yellow) share one centre in the upper left and stack by their depths;
// "Hidden" (magenta) in the lower left is on a layer the camera's culling mask
// leaves out. The textures' tint is the GUI's default grey, which the GUI
// texture shader doubles: they show their own colours.

#include "Tests/SampleGame/Scenes/CanvasGUILayer.h"

#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/legacy-gui/GUILayer.h"
#include "Runtime/legacy-gui/GUITexture.h"
#include "Runtime/legacy-gui/Tests/GUITextureShader.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const int kHiddenGUILayer = 5;
const int64_t kGUITextureShaderPathID = 9002;

void AddGUIElement(SampleData::SceneWriter& scene, const char* name, const Vector3f& position, const Rectf& inset,
                   Texture2D* texture, int borders = 0, int layer = 0)
{
    scene.AddAsset(*texture);
    Orvel::GameObject& go = scene.AddGameObject(name, position);
    go.SetLayer(layer);
    go.QueryComponentTransform()->SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
    GUITexture& element = static_cast<GUITexture&>(scene.AddComponent(go, ClassTraits_GUITexture::kClassID));
    element.SetTexture(texture);
    element.SetPixelInset(inset);
    element.SetBorders(borders, borders, borders, borders);
}
}

void AddCanvasGUILayer(SampleData::SceneWriter& scene, Camera& camera)
{
    scene.AddComponent(camera.GetGameObject(), ClassTraits_GUILayer::kClassID);
    camera.SetCullingMask(~(1u << kHiddenGUILayer));
    // Top left: the canvas's images cover the top right, and an overlay
    // canvas draws over the camera's GUI layer.
    const float centreX = 0.25f, centreY = 0.75f;
    const ColorRGBA32 red(255, 0, 0, 255), blue(0, 0, 255, 255);
    AddGUIElement(scene, "Frame", Vector3f(centreX, centreY, 0.0f), Rectf(-64, -32, 128, 64),
                  SampleData::MakeFramedTexture("Frame", 32, blue, 8, red), 8);
    AddGUIElement(scene, "Front", Vector3f(centreX, centreY, 2.0f), Rectf(-16, -16, 32, 32),
                  SampleData::MakeFramedTexture("Front", 16, ColorRGBA32(255, 255, 0, 255)));
    AddGUIElement(scene, "Back", Vector3f(centreX, centreY, 1.0f), Rectf(-24, -24, 48, 48),
                  SampleData::MakeFramedTexture("Back", 16, ColorRGBA32(0, 255, 0, 255)));
    AddGUIElement(scene, "Hidden", Vector3f(0.15f, 0.15f, 0.0f), Rectf(-16, -16, 32, 32),
                  SampleData::MakeFramedTexture("Hidden", 16, ColorRGBA32(255, 0, 255, 255)), 0, kHiddenGUILayer);
}

void AddGUITextureShaderResource(SampleData::DataFile& resources)
{
    Shader* shader = SampleData::MakeShaderWithLegacyTwin("Internal-GUITexture", GUITextureTests::GUITextureShaderText(),
                                            GUITextureTests::kGUITextureGLSL);
    SampleData::AddShaderWithLegacyTwin(resources, kGUITextureShaderPathID, *shader, GUITextureTests::kGUITextureGLSL);
}
