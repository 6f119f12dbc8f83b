/*
 * Turns the class list into types: ClassList.inc is included with ORVEL_CLASS defined to emit a
 * traits struct and an ID specialization that inherits from it. The macros are undefined
 * afterwards, so the list can be included elsewhere with other meanings.
 */
#pragma once

// Compile-time facts about every class of the class list, by name
// (ClassTraits_<Name>) and by class ID (ClassTraitsByID<id>).

#include "Runtime/Objects/ObjectTypes.h"

// Has no general definition, so using an unlisted ID fails to compile.
template<int kClassID> struct ClassTraitsByID;

#define ORVEL_CORE_CLASSES_BEGIN
#define ORVEL_CORE_CLASSES_END
#define ORVEL_MODULE_BEGIN(module)
#define ORVEL_MODULE_END(module)
#define ORVEL_CLASS(id, name, baseID, flags)                \
    struct ClassTraits_##name                               \
    {                                                       \
        static constexpr ClassIDType kClassID = id;         \
        static constexpr ClassIDType kBaseClassID = baseID; \
        static constexpr int kFlags = flags;                \
        static constexpr const char* kName = #name;         \
    };                                                      \
    template<> struct ClassTraitsByID<id> : ClassTraits_##name {};
#include "Runtime/Objects/ClassList.inc"
#undef ORVEL_CLASS
#undef ORVEL_MODULE_END
#undef ORVEL_MODULE_BEGIN
#undef ORVEL_CORE_CLASSES_END
#undef ORVEL_CORE_CLASSES_BEGIN
