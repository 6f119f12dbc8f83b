// The class registration of the object model's own rows of the class list.

#include "Runtime/Objects/ClassListRegistration.h"

// GameObject, Component, LevelGameManager, Transform, RectTransform,
// GlobalGameManager, Behaviour, GameManager, EditorExtension,
// TagManager, DelayedCallManager, ResourceManager, PreloadData, NamedObject.
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterObjectModelClasses, 1, 2, 3, 4, 224, 6, 8, 9, 18, 78, 98, 147, 150, 130)
