// Run-time avatar builds for scripts: a humanoid avatar from a managed human
// description, a generic one from a root motion transform name. Both return
// the new avatar, which is not valid when the build failed.

#include <mono/metadata/object.h>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/HumanDescription.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/AwakeFromLoadMode.h"

namespace
{
/// The game object of a wrapper; a null wrapper or a destroyed object raises
/// System.NullReferenceException "go is null".
Orvel::GameObject& BuilderGameObject(MonoObject* go)
{
    Orvel::GameObject* object = ReadOnlyScriptingObjectOfType<Orvel::GameObject>(go).GetPtr();
    if (object == nullptr)
        Scripting::RaiseNullException("go is null");
    return *object;
}

/// A new avatar built from the description; a build message is logged as an
/// error and the avatar is returned anyway.
MonoObject* CreateBuiltAvatar(Orvel::GameObject& go, const HumanDescription& description,
                              AvatarBuilder::Options options)
{
    Avatar* avatar =
        static_cast<Avatar*>(Object::Produce(ClassTraits_Avatar::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    avatar->Reset();
    const OrvelStr error = AvatarBuilder::BuildAvatar(*avatar, go, false, description, options);
    if (!error.empty())
        DebugStringToFile(error.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0);
    avatar->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return Wrap(avatar);
}

MonoObject* AvatarBuilder_CUSTOM_INTERNAL_CALL_BuildHumanAvatarMono(MonoObject* go, MonoHumanDescription* mono)
{
    HumanDescription description;
    if (mono != nullptr)
        HumanDescriptionFromMono(*mono, description);
    Orvel::GameObject& root = BuilderGameObject(go);
    AvatarBuilder::Options options;
    options.avatarType = kHumanoid;
    options.useSkeletonFilter = true;
    return CreateBuiltAvatar(root, description, options);
}

MonoObject* AvatarBuilder_CUSTOM_BuildGenericAvatar(MonoObject* go, MonoString* rootMotionTransformName)
{
    Orvel::GameObject& root = BuilderGameObject(go);
    HumanDescription description;
    const std::string name = MonoStringToCpp(rootMotionTransformName);
    description.m_RootMotionBoneName = OrvelStr(name.c_str(), name.size());
    AvatarBuilder::Options options;
    options.avatarType = kGeneric;
    return CreateBuiltAvatar(root, description, options);
}
}

#define ORVEL_ICALL_GROUP AvatarBuilder
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Animation/AvatarBuilderBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportAvatarBuilderBindings()
{
    RegisterInternalCallTable(s_AvatarBuilder_IcallNames, s_AvatarBuilder_IcallFuncs, kAvatarBuilder_IcallCount);
}
