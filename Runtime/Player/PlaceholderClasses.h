#pragma once

/// Installs the registrar of the placeholder classes (RegisterPlaceholderClass
/// of the object model) and the mesh reference finder of the legacy mesh
/// particle emitter (the mesh filter's hook).
void InstallPlaceholderClasses();
