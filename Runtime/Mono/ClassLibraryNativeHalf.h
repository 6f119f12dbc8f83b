#pragma once

#include <string>

/// The class library's native half for the assemblies in assemblyDir: the file
/// the runtime's configuration maps "System.Native" to, "lib" beside the
/// assemblies' folder, named as the runtime names it when it opens it.
std::string ClassLibraryNativeHalfPath(const std::string& assemblyDir);

/// Opens that file once, on a thread of its own, so that the first managed
/// call that needs it (formatting a number, most file calls) finds it and the
/// libraries it needs loaded instead of loading them on the calling thread,
/// inside whatever frame makes that call. The runtime opens it itself when it
/// first needs it and gets the same object. Without the file nothing happens.
void OpenClassLibraryNativeHalfAhead(const std::string& assemblyDir);
