#pragma once

// The definitions behind DECLARE_OBJECT_CLASS and DECLARE_OBJECT_SERIALIZE
// (see ObjectDefines.h); included by the .cpp of each class.

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/ObjectTransfer.h"

#define ORVEL_DEFINE_REDIRECT_1(klass, kind)                                   \
    template void klass::Transfer<kind>(kind & transfer);                     \
    void klass::VirtualRedirectTransfer(kind& transfer) { TransferObjectRoot(*this, transfer); }
#define ORVEL_DEFINE_REDIRECT_0(klass, kind) template void klass::Transfer<kind>(kind & transfer);
#define ORVEL_DEFINE_REDIRECT(klass, kind, overridable) ORVEL_DEFINE_REDIRECT_##overridable(klass, kind)

/// Defines the overrides declared by DECLARE_OBJECT_SERIALIZE; each calls the
/// class's Transfer for its transfer kind, under the root field "Base" for the
/// kinds that build or follow a type tree (TransferObjectRoot). The Transfer
/// instances are made here for every kind, the one without an override too, so
/// that subclasses in other files can call them.
#define IMPLEMENT_OBJECT_SERIALIZE(klass) ORVEL_TRANSFER_KINDS(ORVEL_DEFINE_REDIRECT, klass)

namespace ObjectClassDetail
{
/// Allocates under label with 16-byte alignment and constructs; an abstract class gives null.
template<class T, bool kAbstract>
Object* Produce(MemLabelIdentifier label, ObjectCreationMode mode)
{
    if constexpr (kAbstract)
    {
        (void)label;
        (void)mode;
        return nullptr;
    }
    else
    {
        return new (label, 16, __FILE__, __LINE__) T(label, mode);
    }
}

/// The class's register callback and those of its start-up and shut-down
/// callbacks that the class list flags.
template<class T, int kFlags>
void RegisterCallbacks(ClassIDType classID)
{
    ClassCallback* initialize = nullptr;
    ClassCallback* postInitialize = nullptr;
    ClassCallback* cleanup = nullptr;
    if constexpr ((kFlags & kClassHasInitialize) != 0)
        initialize = &T::InitializeClass;
    if constexpr ((kFlags & kClassHasPostInitialize) != 0)
        postInitialize = &T::PostInitializeClass;
    if constexpr ((kFlags & kClassHasCleanup) != 0)
        cleanup = &T::CleanupClass;
    RegisterInitializeClassCallback(classID, &T::RegisterClass, initialize, postInitialize, cleanup);
}

/// Registers T's base first when the registry does not know it, then T.
template<class T, class Traits>
void RegisterClass()
{
    static_assert(T::Super::GetClassIDStatic() == Traits::kBaseClassID,
                  "the C++ base class differs from the base class of the class list");
    if (Object::ClassIDToRTTI(T::Super::GetClassIDStatic()) == nullptr)
        T::Super::RegisterClass();
    Object::RegisterClass(Traits::kClassID, Traits::kBaseClassID, Traits::kName, (int)sizeof(T), &T::PRODUCE,
                          (Traits::kFlags & kClassAbstract) != 0, (Traits::kFlags & kClassSealed) != 0);
}
}

#define IMPLEMENT_OBJECT_CLASS(qualifiedKlass, name)                                                        \
    void qualifiedKlass::RegisterClass()                                                                   \
    {                                                                                                      \
        ObjectClassDetail::RegisterClass<qualifiedKlass, ClassTraits_##name>();                            \
    }                                                                                                      \
    Object* qualifiedKlass::PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)                     \
    {                                                                                                      \
        return ObjectClassDetail::Produce<qualifiedKlass, (ClassTraits_##name::kFlags & kClassAbstract) != 0>( \
            label, mode);                                                                                  \
    }                                                                                                      \
    int qualifiedKlass::GetClassIDVirtualInternal() const { return ClassTraits_##name::kClassID; }         \
    void RegisterClass_##name()                                                                            \
    {                                                                                                      \
        ObjectClassDetail::RegisterCallbacks<qualifiedKlass, ClassTraits_##name::kFlags>(                  \
            ClassTraits_##name::kClassID);                                                                 \
    }
