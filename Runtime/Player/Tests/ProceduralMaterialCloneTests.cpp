// Procedural materials, a class of the procedural area, copied as instances of
// a material through the clone hook that area installs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/Tests/SerializedFileBuilder.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Textures/LowerResBlitTexture.h"

using namespace MaterialTests;
using Orvel::Material;

// Runs the same instancing call twice, first with the global hook set to null and then with a
// counting replacement, and compares the class of the results.
TEST_F(MaterialTest, ProceduralMaterialsAreCopiedThroughTheirCloneHookWhenItExists)
{
    Shader* shader = MakeShader(LitShaderText());
    Material* procedural = static_cast<Material*>(Produce(ClassTraits_ProceduralMaterial::kClassID));
    ASSERT_NE(nullptr, procedural);
    procedural->SetShader(shader);
    procedural->SetName("Substance");
    Object* owner = ProduceMaterial();

    // The procedural classes install their hook when they are post-initialised.
    const Orvel::ProceduralMaterialCloneFunction installed = Orvel::g_ProceduralMaterialClone;
    Orvel::g_ProceduralMaterialClone = nullptr;
    Material* plain = Track(Material::GetInstantiatedMaterial(procedural, *owner, true));
    EXPECT_EQ(ClassTraits_Material::kClassID, plain->GetClassID()) << "without the hook: a plain copy";

    // A lambda converts to a plain function pointer only if it captures nothing, so the counter is
    // static. It is reset separately because a static keeps its value when the test is repeated in
    // one process.
    static int clones = 0;
    clones = 0;
    // The replacement ignores its argument and returns a newly produced object. The name, shader
    // and property value checked below must therefore be filled in by GetInstantiatedMaterial
    // after the hook returns.
    Orvel::g_ProceduralMaterialClone = [](Material&) -> Material* {
        ++clones;
        return static_cast<Material*>(
            Object::Produce(ClassTraits_ProceduralMaterial::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    };
    Object* otherOwner = ProduceMaterial();
    Material* cloned = Track(Material::GetInstantiatedMaterial(procedural, *otherOwner, true));
    // The hook is global, so it is put back before the checks. The only assertion that can leave
    // the test early stands before the hook is first changed.
    Orvel::g_ProceduralMaterialClone = installed;
    EXPECT_EQ(1, clones);
    EXPECT_EQ(ClassTraits_ProceduralMaterial::kClassID, cloned->GetClassID());
    EXPECT_STREQ("Substance (Instance)", cloned->GetName());
    EXPECT_EQ(shader->GetInstanceID(), cloned->GetShaderPPtr().GetInstanceID());
    EXPECT_EQ(0.5f, cloned->GetFloat(Prop("_Gloss")));
}
