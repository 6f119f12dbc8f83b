#pragma once

// The fields the Services scene stores for its script ServicesFields
// (Scripts/Services/ServicesFields.cs), in the order the class declares
// them, all but the one it declares last ("added"): the data as written
// before the class had it, which the object stored with the class's type
// tree keeps; the object read in order stores "added" too. The script tests
// compare their type tree with the one the scripting bridge gives for the class.

#include <vector>

#include "Tests/SampleGame/ScriptFields.h"

inline SampleData::ScriptFields StepFields(const char* name, float seconds, const std::vector<int32_t>& marks)
{
    return SampleData::ScriptFields().String("name", name).Float("seconds", seconds).Ints("marks", marks);
}

/// What the object read in order stores for "added" (the class gives it 7).
const int32_t kServicesAddedStored = 9;

/// target and paint: the box's transform and material; stops: transforms.
inline SampleData::ScriptFields ServicesStoredFields(Object* target, Object* paint, const std::vector<Object*>& stops)
{
    const int32_t kModeFast = 2;
    return SampleData::ScriptFields()
        .Bool("ready", true)
        .Int("count", 3)
        .Float("scale", 1.5f)
        .String("title", "tour")
        .Enum("mode", kModeFast)
        .Vector3("offset", Vector3f(1.0f, 2.5f, -3.0f))
        .Color("tint", ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f))
        .Reference("target", "Transform", target)
        .Reference("paint", "Material", paint)
        .Ints("marks", {1, 2, 3})
        .Strings("names", {"left", "right"})
        .References("stops", "Transform", stops)
        .Nested("first", "ServicesFieldStep", StepFields("start", 0.25f, {1, 2}))
        .NestedArray("steps", "ServicesFieldStep", StepFields("", 0.0f, {}),
                     {StepFields("step 0", 0.5f, {0}), StepFields("step 1", 1.5f, {10})});
}
