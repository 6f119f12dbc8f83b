#pragma once

// The rules that tie engine components to each other on one game object:
// which classes a component needs beside it, which it cannot share a game
// object with, which may appear more than once, and which may be replaced.
// Script components carry their own rules as managed attributes.

#include "Runtime/Core/Containers/vector_set.h"

typedef vector_set<int> ComponentClassSet;

namespace ComponentRequirements
{
/// Creates the four empty tables (run-time start-up).
void StaticInitialize(void* = nullptr);
/// Destroys the tables with their contents (run-time clean-up).
void StaticDestroy(void* = nullptr);
}

/// Fills the tables once; later calls return at once. Every query calls it.
void InitComponentRequirements();

/// The classes a component of classID needs on its game object. A class
/// without an entry gets an empty one.
const ComponentClassSet& FindRequiredComponentsForComponent(int classID);
/// The classes whose components may not share a game object with classID.
const ComponentClassSet& FindConflictingComponents(int classID);
/// Inserts classID and, when it was new, the closure of its required classes.
void FindAllRequiredComponentsRecursive(int classID, ComponentClassSet& result);
/// Exact membership: subclasses of a listed class are not included.
bool DoesComponentAllowMultipleInclusion(int classID);
/// The first class from classID up its bases that may be replaced; -1 when none.
/// Reads the table without filling it.
int GetAllowComponentReplacementClass(int classID);

/// One declaration, spread to the classes registered as derived from classID.
void AddRequiredClassIMPL(int classID, int requiredClassID);
/// The same for a conflict; ignored when either class is -1.
void AddConflictingClassIMPL(int classID, int conflictingClassID);
void AddAllowsMultipleInclusionIMPL(int classID);
void AddAllowComponentReplacementIMPL(int classID);
