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

/// A size x size texture: colour inside, frameColour in a frame of frame pixels.
Texture2D* MakeGUIImage(const char* name, int size, const ColorRGBA32& colour, int frame = 0,
                        const ColorRGBA32& frameColour = ColorRGBA32())
{
    Texture2D* texture = static_cast<Texture2D*>(SampleData::Make(ClassTraits_Texture2D::kClassID));
    texture->SetName(name);
    texture->InitTexture(size, size, kTexFormatRGBA32, 0);
    std::vector<ColorRGBA32> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const bool inFrame = x < frame || y < frame || x >= size - frame || y >= size - frame;
            pixels.push_back(inFrame ? frameColour : colour);
        }
    texture->SetPixels32(0, pixels.data(), (int)pixels.size());
    // Sampled without filtering: the frame's edge is sharp when stretched.
    texture->SetFilterMode(0);
    return texture;
}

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
                  MakeGUIImage("Frame", 32, blue, 8, red), 8);
    AddGUIElement(scene, "Front", Vector3f(centreX, centreY, 2.0f), Rectf(-16, -16, 32, 32),
                  MakeGUIImage("Front", 16, ColorRGBA32(255, 255, 0, 255)));
    AddGUIElement(scene, "Back", Vector3f(centreX, centreY, 1.0f), Rectf(-24, -24, 48, 48),
                  MakeGUIImage("Back", 16, ColorRGBA32(0, 255, 0, 255)));
    AddGUIElement(scene, "Hidden", Vector3f(0.15f, 0.15f, 0.0f), Rectf(-16, -16, 32, 32),
                  MakeGUIImage("Hidden", 16, ColorRGBA32(255, 0, 255, 255)), 0, kHiddenGUILayer);
}

void AddGUITextureShaderResource(SampleData::DataFile& resources)
{
    Shader* shader = SampleData::MakeShaderWithLegacyTwin("Internal-GUITexture", GUITextureTests::GUITextureShaderText(),
                                            GUITextureTests::kGUITextureGLSL);
    SampleData::AddShaderWithLegacyTwin(resources, kGUITextureShaderPathID, *shader, GUITextureTests::kGUITextureGLSL);
}
