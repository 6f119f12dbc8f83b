#pragma once

// Registration functions generated from the class list (ClassList.inc), for
// the library that owns the rows they register: each module's library
// defines its RegisterModuleClasses_<Module> with
// ORVEL_DEFINE_MODULE_CLASS_REGISTRATION(<Module>), and a library that owns a
// few core rows defines a function for them with
// ORVEL_DEFINE_CLASS_REGISTRATION(<function>, <class IDs>...).
//
// A generated function walks the whole list in list order and keeps the rows
// its selector chooses; the others sit in discarded branches of a template, so
// the library references the RegisterClass_<Name> of its own rows only.

#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Objects/ClassRegistration.h"

#define ORVEL_CORE_CLASSES_BEGIN
#define ORVEL_CORE_CLASSES_END
#define ORVEL_MODULE_BEGIN(module)
#define ORVEL_MODULE_END(module)
#define ORVEL_CLASS(id, name, baseID, flags) void RegisterClass_##name();
#include "Runtime/Objects/ClassList.inc"
#undef ORVEL_CLASS
#undef ORVEL_MODULE_END
#undef ORVEL_MODULE_BEGIN
#undef ORVEL_CORE_CLASSES_END
#undef ORVEL_CORE_CLASSES_BEGIN

namespace ClassListRegistration
{
/// The groups of the class list: the core classes, then one per module.
enum Group
{
    kCoreClasses,
#define ORVEL_CORE_CLASSES_BEGIN
#define ORVEL_CORE_CLASSES_END
#define ORVEL_MODULE_BEGIN(module) kModule_##module,
#define ORVEL_MODULE_END(module)
#define ORVEL_CLASS(id, name, baseID, flags)
#include "Runtime/Objects/ClassList.inc"
#undef ORVEL_CLASS
#undef ORVEL_MODULE_END
#undef ORVEL_MODULE_BEGIN
#undef ORVEL_CORE_CLASSES_END
#undef ORVEL_CORE_CLASSES_BEGIN
};

/// Chooses the rows of one group.
template<Group kGroup>
struct GroupRows
{
    static constexpr bool Selects(Group group, ClassIDType) { return group == kGroup; }
};

/// Chooses the rows of the listed class IDs, whatever their group.
template<ClassIDType... kClassIDs>
struct ListedRows
{
    static constexpr bool Selects(Group, ClassIDType classID) { return ((classID == kClassIDs) || ...); }
};

/// Registers, in list order, the rows that Selector chooses.
template<class Selector>
void RegisterRows()
{
// A group may have no rows (a module whose library brings no classes), and
// then nothing reads its kRowGroup.
#define ORVEL_CORE_CLASSES_BEGIN \
    {                            \
        [[maybe_unused]] constexpr Group kRowGroup = kCoreClasses;
#define ORVEL_CORE_CLASSES_END }
#define ORVEL_MODULE_BEGIN(module) \
    {                              \
        [[maybe_unused]] constexpr Group kRowGroup = kModule_##module;
#define ORVEL_MODULE_END(module) }
#define ORVEL_CLASS(id, name, baseID, flags)        \
    if constexpr (Selector::Selects(kRowGroup, id)) \
    {                                               \
        RegisterClass_##name();                     \
    }
#include "Runtime/Objects/ClassList.inc"
#undef ORVEL_CLASS
#undef ORVEL_MODULE_END
#undef ORVEL_MODULE_BEGIN
#undef ORVEL_CORE_CLASSES_END
#undef ORVEL_CORE_CLASSES_BEGIN
}
}

/// Defines RegisterModuleClasses_<Module>: the module's rows in list order.
#define ORVEL_DEFINE_MODULE_CLASS_REGISTRATION(Module)                                                       \
    void RegisterModuleClasses_##Module()                                                                    \
    {                                                                                                        \
        ClassListRegistration::RegisterRows<ClassListRegistration::GroupRows<ClassListRegistration::kModule_##Module> >(); \
    }

/// Defines void function(): the rows of the given class IDs, in list order.
#define ORVEL_DEFINE_CLASS_REGISTRATION(function, ...)                                  \
    void function()                                                                     \
    {                                                                                   \
        ClassListRegistration::RegisterRows<ClassListRegistration::ListedRows<__VA_ARGS__> >(); \
    }
