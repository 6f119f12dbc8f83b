#pragma once

// Scripting runtime types as native code sees them: the runtime's own opaque
// pointer types, declared here without the runtime's headers.
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef struct _MonoArray MonoArray;
typedef struct _MonoException MonoException;
typedef struct _MonoThread MonoThread;
typedef struct _MonoClass MonoClass;
typedef struct _MonoDomain MonoDomain;
typedef struct _MonoImage MonoImage;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoClassField MonoClassField;
typedef struct _MonoType MonoType;

/// A garbage-collector handle of the scripting runtime; 0 is none. Handles
/// are 32-bit values.
typedef unsigned long long ScriptingGCHandle;
