/*
 * Maps the kit's output types to atlas slots and manages the slot textures of one atlas record,
 * which are held by instance ID and destroyed with the record once nobody writes into it.
 */
#include "Runtime/GI/DynamicOutputTextures.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectDestruction.h"

DynamicTextureType GetDynamicTextureType(Enlighten::OutputTextureType type)
{
    return type == Enlighten::OutputTextureType_Directional ? kDynamicTextureDirectional : kDynamicTextureIrradiance;
}

// users starts at 1 because whoever makes the record is its first user; only later users add to
// the count.
DynamicOutputTextures::DynamicOutputTextures() : users(1), renderReferences(0)
{
    for (int i = 0; i < kDynamicTextureTypeCount; ++i)
    {
        textureIDs[i] = 0;
        updated[i] = false;
    }
}

DynamicOutputTextures::~DynamicOutputTextures()
{
    ReleaseTextures();
}

void DynamicOutputTextures::ReleaseTextures()
{
    if (users.load() > 0)
    {
        ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
        return;
    }
    for (int i = 0; i < kDynamicTextureTypeCount; ++i)
    {
        if (Object* texture = Object::IDToPointer(textureIDs[i]))
            DestroySingleObject(texture);
    }
}
