#pragma once

#include "Runtime/Objects/ObjectTypes.h"

class ClassCallbackTable;

/// Handed to each module's class-registration function.
struct ClassRegistrationContext
{
};

/// Records a class's callbacks in the process-wide callback table (created on first use).
void RegisterInitializeClassCallback(ClassIDType classID, ClassCallback* registerClass, ClassCallback* initializeClass,
                                     ClassCallback* postInitializeClass, ClassCallback* cleanupClass);
/// The process-wide callback table, or null before the first registration and after CleanupAllClasses.
ClassCallbackTable* GetClassCallbackTable();

/// Does nothing in the player.
void ValidateRegisteredClassID(ClassRegistrationContext& context, int classID, const char* name);

/// The number of bits needed to write the non-negative n (0 for 0, 9 for 256).
int bitsRequired(int n);

/// Registers the classes that the object model and serialization implement
/// themselves, in list order (RegisterAllClasses of the player registers every class).
void RegisterObjectModelClasses();
