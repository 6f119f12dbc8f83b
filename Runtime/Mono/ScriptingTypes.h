#pragma once

// Scripting runtime types as native code sees them: opaque pointers.
typedef struct _MonoObject MonoObject;
typedef struct _MonoClass MonoClass;

/// A garbage-collector handle of the scripting runtime; 0 is none.
typedef unsigned long long ScriptingGCHandle;
