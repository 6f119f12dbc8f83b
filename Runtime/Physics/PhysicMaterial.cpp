/*
 * Holds one set of friction, bounce and combine values and mirrors it into a PhysX material of its
 * own. AwakeFromLoad creates that PhysX object on demand and pushes the values, ReleasePxMaterial
 * drops it, and a later AwakeFromLoad builds it again, which a scene rebuild relies on. When the
 * asset is the manager's default material, its values can also be copied into the SDK's first
 * material. Combine modes are stored in PhysX order and converted only at the script-facing
 * getters and setters.
 */
#include "Runtime/Physics/PhysicMaterial.h"

#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/AllowNameConversions.h"

using namespace physx;

namespace
{
// Swaps 1 and 2 and leaves 0 and 3 alone, so it is its own inverse: script 1 (multiply) gives
// stored 2, and stored 2 gives script 1 again. Stored values can therefore be cast straight to
// PxCombineMode.
const int kCombineTable[4] = {0, 2, 1, 3};

float ClampRestitution(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

/// Friction, restitution (clamped) and the two combine modes, in that order.
void CopyValues(const PhysicMaterial& from, PxMaterial& to)
{
    // The combine modes are cast without conversion, so the fields must already hold stored order,
    // not script order.
    to.setDynamicFriction(from.m_DynamicFriction);
    to.setStaticFriction(from.m_StaticFriction);
    to.setRestitution(ClampRestitution(from.m_Bounciness));
    to.setFrictionCombineMode((PxCombineMode::Enum)from.m_FrictionCombine);
    to.setRestitutionCombineMode((PxCombineMode::Enum)from.m_BounceCombine);
}
}

PhysicMaterial::PhysicMaterial(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_FrictionCombine(0), m_BounceCombine(0), m_DynamicFriction(0.0f), m_StaticFriction(0.0f),
      m_Bounciness(0.0f), m_PxMaterial(nullptr), m_OwnerInstanceID(0)
{
}

PhysicMaterial::~PhysicMaterial()
{
    ReleasePxMaterial();
}

void PhysicMaterial::InitializeClass()
{
    // Registers the older spelling, so that data saved as "bouncyness" is matched to the
    // "bounciness" property in Transfer.
    RegisterAllowNameConversion("PhysicMaterial", "bouncyness", "bounciness");
}

// A mode outside 0 to 3 falls back to 0, average, instead of reading past the table.
int PhysicMaterial::ConvertCombineMode(int mode)
{
    return mode >= 0 && mode < 4 ? kCombineTable[mode] : 0;
}

void PhysicMaterial::Reset()
{
    Super::Reset();
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
    m_DynamicFriction = 0.6f;
    m_StaticFriction = 0.6f;
    m_Bounciness = 0.0f;
}

void PhysicMaterial::MainThreadCleanup()
{
    ReleasePxMaterial();
    Super::MainThreadCleanup();
}

// Covers both a first load and a rebuild after ReleasePxMaterial. An existing PhysX material is
// kept and only refreshed, so shapes that use it see the new values.
void PhysicMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_PxMaterial == nullptr && gPhysicsSDK != nullptr)
    {
        // PhysX takes static friction before dynamic friction here, the reverse of the order in
        // CopyValues. The combine modes are no arguments of this call, so the copy below has to
        // follow even for a new material.
        m_PxMaterial = gPhysicsSDK->createMaterial(m_StaticFriction, m_DynamicFriction, ClampRestitution(m_Bounciness));
        if (m_PxMaterial == nullptr)
            ErrorStringObject("Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed.",
                              GetInstanceID());
    }
    if (m_PxMaterial != nullptr)
        CopyValues(*this, *m_PxMaterial);
    if (IsDefaultMaterial())
    {
        // The default material's values must also reach the SDK's first material; its own PhysX
        // material serves when there is none.
        PxMaterial* target = PhysicsManager::GetDefaultPxMaterial();
        if (target == nullptr)
            target = m_PxMaterial;
        if (target != nullptr)
            CopyValues(*this, *target);
    }
}

int PhysicMaterial::GetFrictionCombine() const
{
    return ConvertCombineMode(m_FrictionCombine);
}

int PhysicMaterial::GetBounceCombine() const
{
    return ConvertCombineMode(m_BounceCombine);
}

void PhysicMaterial::SetDynamicFriction(float value)
{
    if (value < 0.0f)
    {
        // A negative friction is reported and then stored as 0, so the call still takes effect.
        ErrorString(Format("Physics material %s cannot have dynamicFriction = %f", GetName(), value));
        value = 0.0f;
    }
    m_DynamicFriction = value;
    if (m_PxMaterial != nullptr)
        m_PxMaterial->setDynamicFriction(value);
}

void PhysicMaterial::SetStaticFriction(float value)
{
    if (value < 0.0f)
    {
        ErrorString(Format("Physics material %s cannot have staticFriction = %f", GetName(), value));
        value = 0.0f;
    }
    m_StaticFriction = value;
    if (m_PxMaterial != nullptr)
        m_PxMaterial->setStaticFriction(value);
}

void PhysicMaterial::SetBounciness(float value)
{
    if (value < 0.0f || value > 1.0f)
    {
        ErrorString(Format("Physics material %s cannot have bounciness = %f", GetName(), value));
        // The value is clamped before it is stored, so the field and the PhysX material receive
        // the same number.
        value = ClampRestitution(value);
    }
    m_Bounciness = value;
    if (m_PxMaterial != nullptr)
        m_PxMaterial->setRestitution(value);
    ChangedMaterial();
}

void PhysicMaterial::SetFrictionCombine(int mode)
{
    // The script mode is converted once here, and the result goes to PhysX as it is: script 2
    // (minimum) is stored as 1.
    m_FrictionCombine = ConvertCombineMode(mode);
    if (m_PxMaterial != nullptr)
        m_PxMaterial->setFrictionCombineMode((PxCombineMode::Enum)m_FrictionCombine);
    ChangedMaterial();
}

void PhysicMaterial::SetBounceCombine(int mode)
{
    m_BounceCombine = ConvertCombineMode(mode);
    if (m_PxMaterial != nullptr)
        m_PxMaterial->setRestitutionCombineMode((PxCombineMode::Enum)m_BounceCombine);
    ChangedMaterial();
}

bool PhysicMaterial::IsDefaultMaterial() const
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->GetDefaultMaterialPtr() == this;
}

void PhysicMaterial::ChangedMaterial()
{
    if (IsDefaultMaterial())
        CopyMaterialToDefault();
}

void PhysicMaterial::CopyMaterialToDefault() const
{
    if (PxMaterial* target = PhysicsManager::GetDefaultPxMaterial())
        CopyValues(*this, *target);
}

void PhysicMaterial::InitPxMaterial(PxMaterial* material) const
{
    if (material == nullptr)
        material = m_PxMaterial;
    if (material != nullptr)
        CopyValues(*this, *material);
}

void PhysicMaterial::ReleasePxMaterial()
{
    if (m_PxMaterial != nullptr)
        m_PxMaterial->release();
    // Clearing the pointer makes a second release harmless, as when the destructor follows
    // MainThreadCleanup, and tells AwakeFromLoad to create a new one.
    m_PxMaterial = nullptr;
}

// The owner's instance ID marks a copy as belonging to it, so repeated calls with the returned
// material give the same object back. A shared material or another owner's copy is duplicated and
// left untouched. A null material yields a copy with the Reset values: both frictions 0.6, no
// bounce, average modes.
PhysicMaterial* PhysicMaterial::GetInstantiatedMaterial(PhysicMaterial* material, const Object& owner)
{
    if (material != nullptr && material->m_OwnerInstanceID == owner.GetInstanceID())
        return material;
    // Produce with instance ID 0 gives the copy a new run-time ID.
    PhysicMaterial* copy = static_cast<PhysicMaterial*>(
        Object::Produce(ClassTraits_PhysicMaterial::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    copy->Reset();
    if (material == nullptr)
        copy->SetName("Default (Instance)");
    else
    {
        copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
        PhysicMaterialDesc desc;
        material->DumpDesc(desc);
        copy->LoadDesc(desc);
    }
    copy->m_OwnerInstanceID = owner.GetInstanceID();
    // Must come after the values are loaded, because LoadDesc fills only the fields and this call
    // creates the PhysX material from them.
    copy->AwakeFromLoad(kDefaultAwakeFromLoad);
    return copy;
}

// The combine modes are written in stored order and LoadDesc takes them the same way, so neither
// side may convert them.
void PhysicMaterial::DumpDesc(PhysicMaterialDesc& desc) const
{
    desc.frictionCombine = m_FrictionCombine;
    desc.bounceCombine = m_BounceCombine;
    desc.dynamicFriction = m_DynamicFriction;
    desc.staticFriction = m_StaticFriction;
    desc.bounciness = m_Bounciness;
}

void PhysicMaterial::LoadDesc(const PhysicMaterialDesc& desc)
{
    m_FrictionCombine = desc.frictionCombine;
    m_BounceCombine = desc.bounceCombine;
    m_DynamicFriction = desc.dynamicFriction;
    m_StaticFriction = desc.staticFriction;
    m_Bounciness = desc.bounciness;
}

template<class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A pass that only remaps object references has nothing to do here, since the values below are
    // plain numbers.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    const TransferMetaFlags kFloatFlags = (TransferMetaFlags)2048;
    transfer.Transfer(m_DynamicFriction, "dynamicFriction", kFloatFlags);
    transfer.Transfer(m_StaticFriction, "staticFriction", kFloatFlags);
    transfer.Transfer(m_Bounciness, "bounciness", kFloatFlags);
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
}

IMPLEMENT_OBJECT_CLASS(PhysicMaterial, PhysicMaterial)
IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)
