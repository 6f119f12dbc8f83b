#pragma once

/// Fills the callback table: the core classes, then each module's classes
/// through the module manager, with the placeholder classes installed first.
void RegisterAllClasses();
