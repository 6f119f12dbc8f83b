// No include guard: expanded inside an Export<Group>Bindings function of call
// form. With ORVEL_ICALL_TABLE (the group's table) defined, registers every
// internal call of the table with its own scripting_add_internal_call, in
// order, then undefines ORVEL_ICALL_TABLE.

#define ORVEL_ICALL_ENTRY(name, function) scripting_add_internal_call(name, ORVEL_ICALL(function));
#include "Runtime/ScriptingBindings/Core/InternalCallEntries.h"
#undef ORVEL_ICALL_TABLE
