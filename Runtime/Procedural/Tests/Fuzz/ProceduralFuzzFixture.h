#pragma once

// The material both procedural text fuzz targets work on: mode (one integer
// component, 2, range 0-10), tint (four float components, range 0-1), enabled
// (a boolean), subject (the input whose condition is read), the output size
// and an image input. Created once per process.

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"

namespace ProceduralFuzzFixture
{
inline SubstanceInput MakeFuzzInput(const char* name, int type, int internalType, float value, float minimum, float maximum)
{
    SubstanceInput input;
    input.name = name;
    input.type = type;
    input.internalType = internalType;
    for (int i = 0; i < 4; ++i)
        input.value.scalar[i] = value;
    if (minimum < maximum)
    {
        input.flags |= kSubstanceInputHasRange;
        input.minimum = minimum;
        input.maximum = maximum;
    }
    return input;
}

/// The inputs as they are before each run.
inline std::vector<SubstanceInput> FuzzInputs()
{
    return {
        MakeFuzzInput("mode", 1, kSubstanceInputInteger, 2.0f, 0.0f, 10.0f),
        MakeFuzzInput("tint", 1, kSubstanceInputFloat4, 0.5f, 0.0f, 1.0f),
        MakeFuzzInput("enabled", kSubstancePropertyBoolean, kSubstanceInputInteger, 0.0f, 0.0f, 1.0f),
        MakeFuzzInput("subject", 1, kSubstanceInputFloat1, 0.0f, 0.0f, 0.0f),
        MakeFuzzInput("$outputsize", 1, kSubstanceInputInteger2, 8.0f, 0.0f, 0.0f),
        MakeFuzzInput("$randomseed", 1, kSubstanceInputInteger, 0.0f, 0.0f, 0.0f),
        MakeFuzzInput("grain", kSubstancePropertyTexture, kSubstanceInputImage, 0.0f, 0.0f, 0.0f),
    };
}

inline ProceduralMaterial& FuzzMaterial()
{
    static ProceduralMaterial* material = [] {
        FuzzEntrySupport::InitializeObjectModelFuzzEntry();
        ProceduralMaterial* made = static_cast<ProceduralMaterial*>(
            Object::Produce(ProceduralMaterial::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        made->SetName("Rock");
        made->SetLoadingBehavior(kProceduralDoNothing);
        return made;
    }();
    material->GetSubstanceInputs() = FuzzInputs();
    material->SetBusyCount(0);
    return *material;
}
} // namespace ProceduralFuzzFixture
