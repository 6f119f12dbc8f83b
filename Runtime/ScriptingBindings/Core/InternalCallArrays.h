// No include guard: expanded once per group of table form.
//
// With ORVEL_ICALL_GROUP (the group's name) and ORVEL_ICALL_TABLE (its table's
// path) defined, defines the group's parallel arrays s_<Group>_IcallNames and
// s_<Group>_IcallFuncs, each closed by a null entry, and k<Group>_IcallCount,
// the number of internal calls (the null entry not counted). Undefines both.

#define ORVEL_ICALL_JOIN3_(a, b, c) a##b##c
#define ORVEL_ICALL_JOIN3(a, b, c) ORVEL_ICALL_JOIN3_(a, b, c)

namespace
{
const char* const ORVEL_ICALL_JOIN3(s_, ORVEL_ICALL_GROUP, _IcallNames)[] = {
#define ORVEL_ICALL_ENTRY(name, function) name,
#include "Runtime/ScriptingBindings/Core/InternalCallEntries.h"
    nullptr};

const void* const ORVEL_ICALL_JOIN3(s_, ORVEL_ICALL_GROUP, _IcallFuncs)[] = {
#define ORVEL_ICALL_ENTRY(name, function) ORVEL_ICALL(function),
#include "Runtime/ScriptingBindings/Core/InternalCallEntries.h"
    nullptr};

constexpr int ORVEL_ICALL_JOIN3(k, ORVEL_ICALL_GROUP, _IcallCount) =
    (int)(sizeof(ORVEL_ICALL_JOIN3(s_, ORVEL_ICALL_GROUP, _IcallNames)) / sizeof(const char*)) - 1;
static_assert(sizeof(ORVEL_ICALL_JOIN3(s_, ORVEL_ICALL_GROUP, _IcallNames)) ==
                  sizeof(ORVEL_ICALL_JOIN3(s_, ORVEL_ICALL_GROUP, _IcallFuncs)),
              "one function per name");
}

#undef ORVEL_ICALL_JOIN3
#undef ORVEL_ICALL_JOIN3_
#undef ORVEL_ICALL_TABLE
#undef ORVEL_ICALL_GROUP
