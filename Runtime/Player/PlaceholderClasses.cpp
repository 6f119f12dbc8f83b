// Stand-ins for the classes of the class list whose subsystems are not in the
// tree yet (kind Placeholder in ClassList.inc). Each has the class's ID, base,
// name and flags, empty start-up and shut-down callbacks where the list names
// them, and no fields. Its factory produces an object that reports its class
// ID; an abstract one produces nothing. They live in the player, the library
// that links every subsystem their bases come from.

#include "Runtime/Player/PlaceholderClasses.h"

#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/StateMachineBehaviourVectorDescription.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Textures/Texture2D.h"

class Mesh;

namespace
{
template<int kClassID> class PlaceholderObject;

/// The behaviours among the placeholders take part in no update list.
class PlaceholderBehaviour : public Behaviour
{
public:
    PlaceholderBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

/// The 3D colliders among the placeholders build no shape.
class PlaceholderCollider : public Collider
{
public:
    PlaceholderCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode) {}
    void Create(const Rigidbody*) override {}
    void ScaleChanged() override {}
};

/// The 2D joints among the placeholders build no solver joint.
class PlaceholderJoint2D : public Joint2D
{
public:
    PlaceholderJoint2D(MemLabelIdentifier label, ObjectCreationMode mode) : Joint2D(label, mode) {}
    void Create() override {}
};

class PlaceholderAnchoredJoint2D : public AnchoredJoint2D
{
public:
    PlaceholderAnchoredJoint2D(MemLabelIdentifier label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode) {}
    void Create() override {}
};

/// The audio behaviours among the placeholders take part in no update list either.
class PlaceholderAudioBehaviour : public AudioBehaviour
{
public:
    PlaceholderAudioBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

/// The texture kinds among the placeholders: no pixels and nothing on the device.
class PlaceholderTexture : public Texture
{
public:
    PlaceholderTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) {}
    TextureDimension GetDimension() const override { return kTexDimNone; }
    int GetDataWidth() const override { return 0; }
    int GetDataHeight() const override { return 0; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImageImpl(ImageReference*, int, bool, int) const override { return false; }
};

/// The C++ class of a class ID: a placeholder unless the class is implemented.
template<int kClassID>
struct ClassOfID
{
    static_assert(ClassTraitsByID<kClassID>::kIsPlaceholder, "an implemented class needs its ClassOfID entry");
    typedef PlaceholderObject<kClassID> Type;
};

// Implemented classes that placeholders derive from.
template<> struct ClassOfID<0> { typedef Object Type; };
template<> struct ClassOfID<1> { typedef Orvel::GameObject Type; };
template<> struct ClassOfID<2> { typedef Orvel::Component Type; };
template<> struct ClassOfID<3> { typedef LevelGameManager Type; };
template<> struct ClassOfID<4> { typedef Transform Type; };
template<> struct ClassOfID<6> { typedef GlobalGameManager Type; };
template<> struct ClassOfID<8> { typedef PlaceholderBehaviour Type; };
template<> struct ClassOfID<9> { typedef GameManager Type; };
template<> struct ClassOfID<18> { typedef EditorExtension Type; };
template<> struct ClassOfID<21> { typedef Orvel::Material Type; };
template<> struct ClassOfID<25> { typedef Renderer Type; };
template<> struct ClassOfID<27> { typedef PlaceholderTexture Type; };
template<> struct ClassOfID<28> { typedef Texture2D Type; };
template<> struct ClassOfID<49> { typedef TextAsset Type; };
template<> struct ClassOfID<53> { typedef Collider2D Type; };
template<> struct ClassOfID<56> { typedef PlaceholderCollider Type; };
template<> struct ClassOfID<57> { typedef Orvel::Joint Type; };
template<> struct ClassOfID<78> { typedef TagManager Type; };
template<> struct ClassOfID<98> { typedef DelayedCallManager Type; };
template<> struct ClassOfID<93> { typedef RuntimeAnimatorController Type; };
template<> struct ClassOfID<130> { typedef NamedObject Type; };
template<> struct ClassOfID<180> { typedef PlaceholderAudioBehaviour Type; };
template<> struct ClassOfID<181> { typedef AudioFilter Type; };
template<> struct ClassOfID<224> { typedef UI::RectTransform Type; };
template<> struct ClassOfID<229> { typedef PlaceholderAnchoredJoint2D Type; };
template<> struct ClassOfID<230> { typedef PlaceholderJoint2D Type; };
template<> struct ClassOfID<320> { typedef DirectorPlayer Type; };

template<int kClassID>
class PlaceholderObject : public ClassOfID<ClassTraitsByID<kClassID>::kBaseClassID>::Type
{
public:
    typedef ClassTraitsByID<kClassID> Traits;
    typedef typename ClassOfID<Traits::kBaseClassID>::Type Super;

    PlaceholderObject(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}

    static constexpr ClassIDType GetClassIDStatic() { return kClassID; }
    int GetClassIDVirtualInternal() const override { return kClassID; }

    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ObjectClassDetail::Produce<PlaceholderObject, (Traits::kFlags & kClassAbstract) != 0>(label, mode);
    }
    static void RegisterClass() { ObjectClassDetail::RegisterClass<PlaceholderObject, Traits>(); }
    static void InitializeClass() {}
    static void PostInitializeClass() {}
    static void CleanupClass() {}
};

/// The override controller: no constant, clips, names or behaviours yet (the
/// override controller's subsystem completes the class).
template<>
class PlaceholderObject<221> : public RuntimeAnimatorController
{
public:
    typedef ClassTraitsByID<221> Traits;
    typedef RuntimeAnimatorController Super;

    PlaceholderObject(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_Clips(kMemDynamicArray), m_Behaviours(kMemDynamicArray) {}

    static constexpr ClassIDType GetClassIDStatic() { return 221; }
    int GetClassIDVirtualInternal() const override { return 221; }

    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ObjectClassDetail::Produce<PlaceholderObject, (Traits::kFlags & kClassAbstract) != 0>(label, mode);
    }
    static void RegisterClass() { ObjectClassDetail::RegisterClass<PlaceholderObject, Traits>(); }
    static void InitializeClass() {}
    static void PostInitializeClass() {}
    static void CleanupClass() {}

    kinetra::animation::ControllerConstant* GetAsset() override { return nullptr; }
    OrvelEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() override { return nullptr; }
    const AnimationClipVector& GetAnimationClips() const override { return m_Clips; }
    OrvelStr StringFromID(unsigned int) const override { return OrvelStr(); }
    const StateMachineBehaviourVector& GetBehaviours() const override { return m_Behaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override
    {
        return m_Description;
    }
    AnimationClipVector GetAnimationClipsToRegister() const override { return AnimationClipVector(kMemDynamicArray); }

private:
    AnimationClipVector m_Clips;
    StateMachineBehaviourVector m_Behaviours;
    StateMachineBehaviourVectorDescription m_Description;
};

template<int kClassID>
void RegisterPlaceholderClass()
{
    ObjectClassDetail::RegisterCallbacks<PlaceholderObject<kClassID>, ClassTraitsByID<kClassID>::kFlags>(kClassID);
}
}

#define ORVEL_CORE_CLASSES_BEGIN
#define ORVEL_CORE_CLASSES_END
#define ORVEL_MODULE_BEGIN(module)
#define ORVEL_MODULE_END(module)
#define ORVEL_CLASS(id, name, baseID, flags, kind) ORVEL_PLACEHOLDER_##kind(id, name)
#define ORVEL_PLACEHOLDER_Real(id, name)
#define ORVEL_PLACEHOLDER_Placeholder(id, name) \
    void RegisterClass_##name() { RegisterPlaceholderClass<id>(); }
#include "Runtime/Objects/ClassList.inc"
#undef ORVEL_PLACEHOLDER_Placeholder

namespace
{
/// The object model's placeholder registrar: the stand-in of a placeholder
/// row; any other class ID is not a placeholder and is ignored.
void RegisterPlaceholderClassOfID(ClassIDType classID)
{
    switch (classID)
    {
#define ORVEL_PLACEHOLDER_Placeholder(id, name) \
    case id:                                    \
        RegisterClass_##name();                 \
        return;
#include "Runtime/Objects/ClassList.inc"
    default:
        return;
    }
}
#undef ORVEL_PLACEHOLDER_Placeholder
#undef ORVEL_PLACEHOLDER_Real
#undef ORVEL_CLASS
#undef ORVEL_MODULE_END
#undef ORVEL_MODULE_BEGIN
#undef ORVEL_CORE_CLASSES_END
#undef ORVEL_CORE_CLASSES_BEGIN

}

void InstallPlaceholderClasses()
{
    SetPlaceholderClassRegistrar(&RegisterPlaceholderClassOfID);
}
