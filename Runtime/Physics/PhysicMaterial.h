#pragma once

// The physic material asset (class 134): friction, bounciness and their
// combine modes, kept in step with one material of the physics layer.

#include <cstdint>

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Objects/NamedObject.h"

class PhysicMaterial : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// The five values in field order.
    struct PhysicMaterialDesc
    {
        int frictionCombine;
        int bounceCombine;
        float dynamicFriction;
        float staticFriction;
        float bounciness;
    };

    PhysicMaterial(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PhysicMaterial() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    float GetDynamicFriction() const { return m_DynamicFriction; }
    float GetStaticFriction() const { return m_StaticFriction; }
    float GetBounciness() const { return m_Bounciness; }
    /// Script order: 0 average, 1 multiply, 2 minimum, 3 maximum.
    int GetFrictionCombine() const;
    int GetBounceCombine() const;
    void SetDynamicFriction(float value);
    void SetStaticFriction(float value);
    void SetBounciness(float value);
    void SetFrictionCombine(int mode);
    void SetBounceCombine(int mode);

    /// Copies the values into the scene's default material when this is the manager's default material.
    void ChangedMaterial();
    void CopyMaterialToDefault() const;
    bool IsDefaultMaterial() const;
    /// Copies the values into the given material, or into this one's own when null.
    void InitPxMaterial(physx::PxMaterial* material = nullptr) const;
    void ReleasePxMaterial();
    physx::PxMaterial* GetPxMaterial() const { return m_PxMaterial; }

    /// The owner's own copy of material (made on first use, named "<name> (Instance)").
    static PhysicMaterial* GetInstantiatedMaterial(PhysicMaterial* material, const Object& owner);

    void DumpDesc(PhysicMaterialDesc& desc) const;
    void LoadDesc(const PhysicMaterialDesc& desc);

    /// The combine-mode conversion between script and stored order (the same table both ways).
    static int ConvertCombineMode(int mode);

    int m_FrictionCombine;
    int m_BounceCombine;
    float m_DynamicFriction;
    float m_StaticFriction;
    float m_Bounciness;
    physx::PxMaterial* m_PxMaterial;
    int m_OwnerInstanceID;
};
