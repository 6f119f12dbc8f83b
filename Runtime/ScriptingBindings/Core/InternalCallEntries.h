// No include guard: expanded once per use.
//
// Every internal call of the player is one line of a table (<Group>Bindings.inc)
// that serves twice: the native side registers its function under the managed
// name, and the build writes the managed extern declaration from the same line
// (Managed/Generator/ManagedBindingsGenerator.cpp). The entry forms:
//
//   ORVEL_ICALL_METHOD(managed type, modifiers, return type, method, function, parameters...)
//   ORVEL_ICALL_CTOR(managed type, modifiers, function, parameters...)
//   ORVEL_ICALL_GET(managed type, modifiers, value type, property, getter)
//   ORVEL_ICALL_GET_SET(managed type, modifiers, value type, property, getter, setter)
//   ORVEL_ICALL_SET(managed type, modifiers, value type, property, setter)
//
// ORVEL_ICALL_SET registers the setter of a property whose getter an earlier
// ORVEL_ICALL_GET of the same table declares (for a table whose order puts
// the two apart); the managed property gets both accessors.
//
// The managed type is a string literal "Namespace.Class"; a property's two
// accessors are two internal calls ("::get_<property>", "::set_<property>").
// ORVEL_MANAGED_VALUE_TYPE("Namespace.Struct") marks a bound type as a struct.
// A return type with a comma is written in parentheses: (float[,]).
//
// Before including this header define ORVEL_ICALL_TABLE (the table's path) and
// ORVEL_ICALL_ENTRY(managedName, function); the header expands every internal
// call of the table into ORVEL_ICALL_ENTRY, in order, and undefines
// ORVEL_ICALL_ENTRY (the table's path stays defined for a second pass).

#define ORVEL_ICALL_METHOD(type, modifiers, returnType, name, function, ...) ORVEL_ICALL_ENTRY(type "::" #name, function)
#define ORVEL_ICALL_CTOR(type, modifiers, function, ...) ORVEL_ICALL_ENTRY(type "::.ctor", function)
#define ORVEL_ICALL_GET(type, modifiers, valueType, name, getter) ORVEL_ICALL_ENTRY(type "::get_" #name, getter)
#define ORVEL_ICALL_GET_SET(type, modifiers, valueType, name, getter, setter) \
    ORVEL_ICALL_ENTRY(type "::get_" #name, getter)                           \
    ORVEL_ICALL_ENTRY(type "::set_" #name, setter)
#define ORVEL_ICALL_SET(type, modifiers, valueType, name, setter) ORVEL_ICALL_ENTRY(type "::set_" #name, setter)
#define ORVEL_MANAGED_VALUE_TYPE(type)

#include ORVEL_ICALL_TABLE

#undef ORVEL_MANAGED_VALUE_TYPE
#undef ORVEL_ICALL_SET
#undef ORVEL_ICALL_GET_SET
#undef ORVEL_ICALL_GET
#undef ORVEL_ICALL_CTOR
#undef ORVEL_ICALL_METHOD
#undef ORVEL_ICALL_ENTRY
