#include "Runtime/LegacyNetworking/NetworkViewSerializers.h"

#include <vector>

#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace
{
// The script cache's slot of OnSerializeNetworkView.
const int kOnSerializeNetworkViewMethod = 16;
// Animation records up to this size live on the stack.
const size_t kAnimationStatesOnStack = 1999;

/// Whether what a reading packer produced may be applied: always in delta mode
/// (values it could not read keep their recorded ones), only after a complete
/// read in full mode.
bool SerializerMayApply(const BitstreamPacker& packer)
{
    return packer.m_NewState != nullptr || packer.HasReadOK();
}
}

bool PackTransform(Transform& transform, BitstreamPacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, NetworkStateThresholds::kPosition);
    packer.Serialize(rotation, NetworkStateThresholds::kRotation);
    packer.Serialize(scale, NetworkStateThresholds::kPosition);
    return packer.HasChanged();
}

void UnpackTransform(Transform& transform, BitstreamPacker& packer)
{
    // Start from the current values so that a value the stream cannot supply
    // is never replaced by an arbitrary one.
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, NetworkStateThresholds::kPosition);
    packer.Serialize(rotation, NetworkStateThresholds::kRotation);
    packer.Serialize(scale, NetworkStateThresholds::kPosition);
    if (!SerializerMayApply(packer))
        return;
    transform.SetLocalTRS(position, rotation, scale);
}

bool SerializeRigidbody(Rigidbody& body, BitstreamPacker& packer)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return false;
    // Reading starts from the body's own state too, for the same reason as the transform's.
    IPhysics::RigidBodyState state;
    physics->GetRigidBodyState(body, &state);
    packer.Serialize(state.position, NetworkStateThresholds::kPosition);
    packer.Serialize(state.rotation, NetworkStateThresholds::kRotation);
    packer.Serialize(state.velocity, NetworkStateThresholds::kPosition);
    packer.Serialize(state.angularVelocity, NetworkStateThresholds::kPosition);
    if (packer.IsReading() && SerializerMayApply(packer))
        physics->SetRigidBodyState(body, state);
    return packer.HasChanged();
}

bool SerializeAnimation(Animation& animation, BitstreamPacker& packer)
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    if (provider == nullptr)
        return false;
    const int count = provider->GetNetworkAnimationStateCount(animation);
    if (count <= 0)
        return packer.HasChanged();
    const size_t bytes = (size_t)count * sizeof(AnimationStateForNetwork);
    AnimationStateForNetwork onStack[kAnimationStatesOnStack / sizeof(AnimationStateForNetwork)];
    std::vector<AnimationStateForNetwork> onHeap;
    AnimationStateForNetwork* states = onStack;
    if (bytes > kAnimationStatesOnStack)
    {
        onHeap.resize((size_t)count);
        states = onHeap.data();
    }
    provider->GetNetworkAnimationState(animation, states, count);
    for (int i = 0; i < count; ++i)
    {
        packer.Serialize(states[i].enabled);
        packer.Serialize(states[i].weight, NetworkStateThresholds::kAnimation);
        packer.Serialize(states[i].time, NetworkStateThresholds::kAnimation);
    }
    if (packer.IsReading() && SerializerMayApply(packer))
        provider->SetNetworkAnimationState(animation, states, count);
    return packer.HasChanged();
}

bool SerializeMono(DizoDadurized& behaviour, BitstreamPacker& packer, NetworkMessageInfo& info)
{
    MonoObject* instance = behaviour.GetInstance();
    if (!behaviour.IsActive() || instance == nullptr)
        return packer.HasChanged();
    const ScriptingMethodMono& method = behaviour.GetMethod(kOnSerializeNetworkViewMethod);
    CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (method.IsNull() || core == nullptr || core->bitStream == nullptr)
        return packer.HasChanged();

    MonoObject* stream = scripting_object_new(core->bitStream);
    ScriptingObjectWithIntPtrField<BitstreamPacker> field(stream);
    field.SetPtr(&packer);
    ScriptingInvocation invocation(instance, method);
    invocation.arguments.AddObject(stream);
    if (scripting_method_get_argument_count(method) == 2)
    {
        // The info travels by value; its managed layout is the native record's.
        MonoClass* infoClass = core->networkMessageInfo;
        if (infoClass != nullptr && scripting_class_is_valuetype(infoClass))
            invocation.arguments.AddStruct(&info);
        else
            invocation.arguments.AddObject(nullptr);
    }
    invocation.objectInstanceIDContextForException = behaviour.GetInstanceID();
    invocation.logException = true;
    MonoObject* exception = nullptr;
    invocation.Invoke(&exception);
    // A stream the script kept refers to no packer from now on.
    field.SetPtr(nullptr);
    return packer.HasChanged();
}
