/*
 * Creates and destroys joints through a table of classes indexed by kind, and holds the state and
 * dump helpers common to all joints. Create uses the definition's type to find a size and a
 * constructor; Destroy uses the joint's own type to find the size again. The table is shared by
 * the whole program, so SetJointClass affects every later call.
 */
#include "Runtime/Physics2D/solver/b2Joint.h"

#include "Runtime/Physics2D/solver/b2BlockAllocator.h"
#include "Runtime/Physics2D/solver/b2Body.h"

namespace
{
// The joint classes by kind, registered before any code runs: the table
// holds only addresses, so it is initialised as a constant.
const b2JointClass* s_jointClasses[motorJoint + 1] = {
    nullptr,
    &b2RevoluteJointClass,
    &b2PrismaticJointClass,
    &b2DistanceJointClass,
    &b2PulleyJointClass,
    &b2MouseJointClass,
    &b2GearJointClass,
    &b2WheelJointClass,
    &b2WeldJointClass,
    &b2FrictionJointClass,
    &b2RopeJointClass,
    &b2MotorJointClass,
};

const b2JointClass* JointClassOf(int32 kind)
{
    // The kind is checked before it is used as an index, so an out-of-range value yields null.
    if (kind < revoluteJoint || kind > motorJoint)
        return nullptr;
    return s_jointClasses[kind];
}
}

const b2JointClass* b2Joint::SetJointClass(b2JointKind kind, const b2JointClass* jointClass)
{
    if (kind < revoluteJoint || kind > motorJoint)
        return nullptr;
    const b2JointClass* previous = s_jointClasses[kind];
    s_jointClasses[kind] = jointClass;
    return previous;
}

b2Joint* b2Joint::Create(const b2JointDef* def, b2BlockAllocator* allocator)
{
    const b2JointClass* jointClass = JointClassOf(def->type);
    if (jointClass == nullptr)
        return nullptr;
    void* memory = allocator->Allocate(jointClass->size);
    return jointClass->construct(memory, def);
}

void b2Joint::Destroy(b2Joint* joint, b2BlockAllocator* allocator)
{
    // The type must be read before the destructor ends the joint's lifetime. The class registered
    // now must have the same size as the one that created the joint.
    const b2JointClass* jointClass = JointClassOf(joint->type);
    joint->~b2Joint();
    if (jointClass != nullptr)
        allocator->Free(joint, jointClass->size);
}

b2Joint::b2Joint(const b2JointDef* def)
{
    type = def->type;
    prev = nullptr;
    next = nullptr;
    bodyA = def->bodyA;
    bodyB = def->bodyB;
    index = 0;
    collideConnected = def->collideConnected;
    islandFlag = false;
    userData = def->userData;

    // Null links mean the joint is in neither body's list yet.
    linkA.joint = nullptr;
    linkA.other = nullptr;
    linkA.prev = nullptr;
    linkA.next = nullptr;
    linkB.joint = nullptr;
    linkB.other = nullptr;
    linkB.prev = nullptr;
    linkB.next = nullptr;
}

bool b2Joint::IsActive() const
{
    return bodyA->IsActive() && bodyB->IsActive();
}

void b2Joint::Dump()
{
    b2Log("// Dump is not supported for this joint type.\n");
}

void b2Joint::DumpHead(const char* definitionLine) const
{
    b2Log("%s", definitionLine);
    // Prints the islandIndex held at this moment, so the bodies must be numbered for the dump
    // beforehand; b2Island::Add overwrites the numbers.
    b2Log("  jd.bodyA = bodies[%d];\n", bodyA->islandIndex);
    b2Log("  jd.bodyB = bodies[%d];\n", bodyB->islandIndex);
    b2Log("  jd.collideConnected = bool(%d);\n", (int)collideConnected);
}

void b2Joint::DumpTail() const
{
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", index);
}
