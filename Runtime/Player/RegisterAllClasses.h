#pragma once

/// Fills the callback table: the core classes, then each module's classes
/// through the module manager.
void RegisterAllClasses();
