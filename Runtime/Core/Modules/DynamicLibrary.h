#pragma once

#include <string>

// The table of dynamic libraries loaded at run time, keyed by path. A library
// stays loaded until it is unloaded explicitly. Main thread only.

/// The path with ".dylib" appended (the loader opens it whatever its extension).
std::string GetPathWithPlatformSpecificDllExtension(const std::string& path);

/// The handle of a library that is already in the process (recorded or
/// loaded by someone else), or null; never loads one.
void* GetLoadedLibrary(const std::string& path);
/// Loads the library with all its symbols bound now, or returns the recorded
/// handle; null, silently and without a record, when it cannot be opened.
void* LoadDynamicLibrary(const std::string& path);
/// The address of a symbol, or null after logging "Could not load symbol %s : %s\n".
void* LookupSymbol(void* handle, const std::string& name);
/// LoadDynamicLibrary, then LookupSymbol; null when either fails.
void* LoadAndLookupSymbol(const std::string& path, const std::string& name);
/// Takes pairs (const char* name, void** address) ended by a null name and
/// fills each address with the symbol from the library. Stops at the first
/// symbol not found (its address is set to null, later ones are untouched)
/// and returns false; true when every symbol was found.
bool LoadAndLookupSymbols(const char* path, ...);

/// Closes the library with this handle and forgets it; an unknown handle is ignored.
void UnloadDynamicLibrary(void* handle);
/// Closes the library recorded for the path (if any) and forgets the path.
void UnloadDynamicLibrary(const std::string& path);
