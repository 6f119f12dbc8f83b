// "Lines", the swatch: a cube "Swatch" at (-5.5, 4, 0) drawn with the unlit
// material "Swatch Plain", and an Animator (no avatar, never culled) whose
// controller plays the compiled clip "Swatch" once (2 s): float curves of the
// renderer's own "_Color" override ("material._Color.r" from 1 to 0, ".g"
// from 0 to 1, ".b" 0, ".a" 1) and an object-reference curve of its material
// slot 0 ("m_Materials.Array.data[0]") stepping from "Swatch Plain" to
// "Swatch Tint", whose shader draws its own "_TintColor" (white) and so
// ignores the override. check_lines.py reads the swatch in both pictures.

#include <string>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Tests/AnimatorRigFixture.h"
#include "Runtime/Animation/Tests/BoundClipFixture.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const float kSwatchClipLength = 2.0f;

const char* const kSwatchTintGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _TintColor;\nout vec4 color;\nvoid main() { color = _TintColor; }\n#endif\n";

std::string SwatchTintShaderText(const std::string& name)
{
    return "Shader \"" + name + "\" {\nProperties { _TintColor (\"Tint\", Color) = (1, 1, 1, 1) }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" }\nPass { Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
           "Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n}\n}\n";
}

/// The binding a renderer's material-property binding makes of "material._Color.<component>".
OrvelEngine::Animation::GenericBinding SwatchColourBinding(int component)
{
    OrvelEngine::Animation::GenericBinding binding = BoundClipFixture::Float("", ClassTraits_MeshRenderer::kClassID, "");
    binding.attribute = ((uint32_t)Lumora::GenerateFastPropertyName28BitHash("_Color") & 0x0FFFFFFFu) |
                        ((uint32_t)component << 28) | (1u << 30);
    binding.customType = 22;
    return binding;
}
} // namespace

void WriteLinesSwatch(SampleData::SceneWriter& scene)
{
    Orvel::Material* plain = scene.AddMaterial("Swatch Plain", scene.UnlitShader(), ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    Shader* tintShader = scene.AddOwnShader("Lines/Tint", SwatchTintShaderText("Lines/Tint"), kSwatchTintGLSL);
    Orvel::Material* tint = scene.AddMaterial("Swatch Tint", tintShader, ColorRGBAf(1, 1, 1, 1));
    tint->SetColor(Lumora::FastPropertyName("_TintColor").index, ColorRGBAf(1, 1, 1, 1));

    AnimationClip& clip = *static_cast<AnimationClip*>(SampleData::Make(ClassTraits_AnimationClip::kClassID));
    clip.SetName("Swatch");
    clip.SetLegacy(false);
    std::vector<BoundClipFixture::Curve> curves;
    const float starts[4] = { 1.0f, 0.0f, 0.0f, 1.0f };
    const float ends[4] = { 0.0f, 1.0f, 0.0f, 1.0f };
    for (int component = 0; component < 4; ++component)
        curves.push_back({ SwatchColourBinding(component), false, { starts[component] }, { ends[component] } });
    // The slot's curve runs over the indices of the clip's object table: 0 (plain) to 1 (tint).
    OrvelEngine::Animation::GenericBinding slot =
        BoundClipFixture::PPtr("", ClassTraits_MeshRenderer::kClassID, "");
    slot.attribute = 0;
    slot.customType = 21;
    curves.push_back({ slot, false, { 0.0f }, { 1.0f } });
    BoundClipFixture::Compile(clip, curves, kSwatchClipLength).m_LoopTime = false;
    clip.GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>(plain));
    clip.GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>(tint));
    scene.AddAsset(clip);

    AnimatorController& controller =
        *static_cast<AnimatorController*>(SampleData::Make(ClassTraits_AnimatorController::kClassID));
    controller.SetName("SwatchController");
    AnimatorRigFixture::FillController(controller, { &clip });
    scene.AddAsset(controller);

    Orvel::GameObject& swatch = scene.AddGameObject("Swatch", Vector3f(-5.5f, 4.0f, 0.0f));
    scene.AddMeshRenderer(swatch, scene.Cube(), plain);
    Animator& animator = static_cast<Animator&>(scene.AddComponent(swatch, ClassTraits_Animator::kClassID));
    animator.SetControllerInternal(PPtr<RuntimeAnimatorController>(&controller));
    animator.SetCullingModeInternal(Animator::kCullingNone);
    animator.SetUpdateModeInternal(Animator::kUpdateModeNormal);
}
