#pragma once

#include "Runtime/Objects/Behaviour.h"

/// The abstract base of the components that play or hear sound (class 180):
/// no fields of its own; AddToManager and RemoveFromManager stay pure.
class AudioBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)
public:
    AudioBehaviour(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioBehaviour() override;
};
