/*
 * Serves the script calls of PhysicMaterial. The live properties turn the managed object into its
 * native material through Self and forward to one getter or setter, while the creation call builds
 * a native material and ties it to the managed object passed in. The obsolete properties touch no
 * object at all. Scripts reach the functions through arrays built by the include near the end,
 * which the register function hands over.
 */
#include "Runtime/ScriptingBindings/Physics/DynamicsBindings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/PhysicMaterial.h"

namespace
{
// Looks the material up anew on each call, so no native pointer is kept between calls.
// GetReference raises a script exception for a null or destroyed object, so callers need no test.
PhysicMaterial& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<PhysicMaterial>(self).GetReference();
}

// A material made by a script's constructor: reset and awoken (which makes
// its physics material), named, and wrapped by the new managed object.
void PhysicMaterial_CUSTOM_Internal_CreateDynamicsMaterial(MonoObject* mono, MonoString* name)
{
    // The cast goes back to the type allocated on the next line, so it needs no check.
    PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::AllocateAndAssignInstanceID(
        ORVEL_NEW(PhysicMaterial, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault)));
    // Comes before the name and the wrapper, so both meet a material that already has its
    // defaults.
    SmartResetObject(*material);
    // The UTF-8 text is held in a local because the pointer from c_str must stay valid through
    // SetName.
    const std::string text = ICallString(name).AsUTF8();
    material->SetName(text.c_str());
    // Last step: from here on Self can find the material from the managed object.
    Scripting::ConnectScriptingWrapperToObject(mono, material);
}

float PhysicMaterial_Get_Custom_PropDynamicFriction(MonoObject* self) { return Self(self).GetDynamicFriction(); }
// No range check here: a friction of 1.5 reaches the material as 1.5.
void PhysicMaterial_Set_Custom_PropDynamicFriction(MonoObject* self, float value) { Self(self).SetDynamicFriction(value); }
float PhysicMaterial_Get_Custom_PropStaticFriction(MonoObject* self) { return Self(self).GetStaticFriction(); }
void PhysicMaterial_Set_Custom_PropStaticFriction(MonoObject* self, float value) { Self(self).SetStaticFriction(value); }
float PhysicMaterial_Get_Custom_PropBounciness(MonoObject* self) { return Self(self).GetBounciness(); }
void PhysicMaterial_Set_Custom_PropBounciness(MonoObject* self, float value) { Self(self).SetBounciness(value); }

// The obsolete second frictions: nothing is stored, and the object is not looked at.
float PhysicMaterial_Get_Custom_PropDynamicFriction2(MonoObject*) { return 0.0f; }
// Drops the value, so a read after a write still gives 0.
void PhysicMaterial_Set_Custom_PropDynamicFriction2(MonoObject*, float) {}
float PhysicMaterial_Get_Custom_PropStaticFriction2(MonoObject*) { return 0.0f; }
void PhysicMaterial_Set_Custom_PropStaticFriction2(MonoObject*, float) {}

// Combine modes in script order: 0 average, 1 multiply, 2 minimum, 3 maximum.
int PhysicMaterial_Get_Custom_PropFrictionCombine(MonoObject* self) { return Self(self).GetFrictionCombine(); }
// No translation: a script's 2 (minimum) arrives as 2, so both sides must keep the same order.
void PhysicMaterial_Set_Custom_PropFrictionCombine(MonoObject* self, int value) { Self(self).SetFrictionCombine(value); }
int PhysicMaterial_Get_Custom_PropBounceCombine(MonoObject* self) { return Self(self).GetBounceCombine(); }
void PhysicMaterial_Set_Custom_PropBounceCombine(MonoObject* self, int value) { Self(self).SetBounceCombine(value); }
}

// Both macros must stand before the include: the group name becomes part of the array names used
// below.
#define ORVEL_ICALL_GROUP PhysicMaterial
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Physics/PhysicMaterialBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void RegisterPhysicMaterialBindings()
{
    RegisterInternalCallTable(s_PhysicMaterial_IcallNames, s_PhysicMaterial_IcallFuncs, kPhysicMaterial_IcallCount);
}
