#pragma once

// The pattern every engine class follows. In the class body:
//
//     class Foo : public Bar
//     {
//         DECLARE_OBJECT_CLASS(Foo, Bar)
//         DECLARE_OBJECT_SERIALIZE()
//     public:
//         Foo(MemLabelIdentifier label, ObjectCreationMode mode);
//         static void InitializeClass();   // when the class list flags it
//     };
//
// and at global scope in the .cpp (including ObjectImplement.h), after the
// Transfer template:
//
//     IMPLEMENT_OBJECT_CLASS(Foo, Foo)          // (qualified type, class-list name)
//     IMPLEMENT_OBJECT_SERIALIZE(Foo)
//
// The class ID, base class ID, name and flags come from the class list
// (ClassList.inc); IMPLEMENT_OBJECT_CLASS defines RegisterClass, PRODUCE,
// GetClassIDVirtualInternal and RegisterClass_<Name>.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassTraits.h"

#define DECLARE_OBJECT_CLASS(klass, superKlass)                                                \
public:                                                                                       \
    typedef superKlass Super;                                                                 \
    static constexpr ClassIDType GetClassIDStatic() { return ClassTraits_##klass::kClassID; } \
    static void RegisterClass();                                                              \
    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode);                \
    int GetClassIDVirtualInternal() const override;                                           \
                                                                                              \
private:

#define ORVEL_DECLARE_REDIRECT_1(unused, kind) void VirtualRedirectTransfer(kind& transfer) override;
#define ORVEL_DECLARE_REDIRECT_0(unused, kind)
#define ORVEL_DECLARE_REDIRECT(unused, kind, overridable) ORVEL_DECLARE_REDIRECT_##overridable(unused, kind)

/// Declares the class's Transfer template and its overrides of the overridable
/// VirtualRedirectTransfer slots.
#define DECLARE_OBJECT_SERIALIZE()                             \
public:                                                        \
    template<class TransferFunction>                           \
    void Transfer(TransferFunction& transfer);                 \
    using Super::VirtualRedirectTransfer;                      \
    ORVEL_TRANSFER_KINDS(ORVEL_DECLARE_REDIRECT, unused)       \
                                                               \
private:
