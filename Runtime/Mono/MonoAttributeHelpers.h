#pragma once

// The component rules script classes declare through managed attributes, as
// the engine assembly's attribute helper reports them. (The managed class of an
// engine class is the object model's GetManagedClassOfClassID.)

#include "Runtime/MonoTypes/ScriptingTypes.h"

class DizoDadurized;

/// The managed types the class requires ("GetRequiredComponents" of
/// "AttributeHelperEngine"); null for none or without the helper.
MonoArray* RequiredComponentsOf(MonoClass* klass);
MonoArray* RequiredComponentsOf(DizoDadurized& behaviour);
/// The class among klass and its bases that forbids a second component of
/// itself ("GetParentTypeDisallowingMultipleInclusion"); null for none.
MonoClass* ParentTypeDisallowingMultipleInclusionOf(MonoClass* klass);
