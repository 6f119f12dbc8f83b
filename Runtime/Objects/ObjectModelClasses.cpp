// The class registration of the object model's own rows of the class list,
// and the seam through which the player registers its placeholder classes.

#include "Runtime/Objects/ClassListRegistration.h"

namespace
{
PlaceholderClassRegistrar* gPlaceholderClassRegistrar = nullptr;
}

void RegisterPlaceholderClass(ClassIDType classID)
{
    if (gPlaceholderClassRegistrar != nullptr)
        gPlaceholderClassRegistrar(classID);
}

PlaceholderClassRegistrar* SetPlaceholderClassRegistrar(PlaceholderClassRegistrar* registrar)
{
    PlaceholderClassRegistrar* previous = gPlaceholderClassRegistrar;
    gPlaceholderClassRegistrar = registrar;
    return previous;
}

// GameObject, Component, LevelGameManager, Transform, RectTransform,
// GlobalGameManager, Behaviour, GameManager, EditorExtension,
// TagManager, DelayedCallManager, ResourceManager, PreloadData, NamedObject.
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterObjectModelClasses, 1, 2, 3, 4, 224, 6, 8, 9, 18, 78, 98, 147, 150, 130)
