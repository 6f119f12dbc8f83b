#pragma once


// The names of the built-in shader parameters: values the device keeps in its
// own tables (light data, camera matrices, stock textures) instead of a
// material. A name's slot is its position in its table; synonyms share the
// slot of the name they stand for. Lookups are exact (case matters).

enum
{
    kShaderInstanceMatrixCount = 6,
    kBuiltinMatrixParamCount = 17,
    kBuiltinVectorParamCount = 118,
    kBuiltinTexEnvParamCount = 24
};

/// Builds the lookups; a second call while they exist does nothing.
void InitializeBuiltinShaderParamNames();
/// Frees the lookups; the Is* queries answer false until they are built again.
void CleanupBuiltinShaderParamNames();

/// Whether name (or a synonym) is in that table; its slot goes to slot when given.
bool IsShaderInstanceMatrixParam(const char* name, int* slot = nullptr);
bool IsVectorBuiltinParam(const char* name, int* slot = nullptr);
bool IsMatrixBuiltinParam(const char* name, int* slot = nullptr);
bool IsTexEnvBuiltinParam(const char* name, int* slot = nullptr);

/// The table's name of a slot; the caller keeps the slot inside the table.
const char* GetShaderInstanceMatrixParamName(int slot);
const char* GetBuiltinVectorParamName(int slot);
const char* GetBuiltinMatrixParamName(int slot);
const char* GetBuiltinTexEnvParamName(int slot);

/// The lookup lists in their search order (sorted as by strcmp), for checks:
/// 0 per-instance matrices, 1 vectors, 2 matrices, 3 textures. Null before
/// InitializeBuiltinShaderParamNames.
const char* GetBuiltinParamLookupName(int list, int position);
int GetBuiltinParamLookupSize(int list);

/// The base names of the built-in arrays ("orvel_LightColor" and the others).
bool IsBuiltinArrayName(const char* name);
