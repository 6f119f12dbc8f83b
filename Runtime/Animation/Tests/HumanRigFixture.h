#pragma once

// A transform hierarchy with every required human body bone, for avatar
// builds in tests: Root/Armature/B_Hips and the bones below it, each named
// "B_<trait name>", with "SpineTwist" between the hips and the spine.

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/HumanDescription.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Math/Vector3.h"

class Transform;

/// Builds the rig below root; child(name, parent, local position) makes one
/// transform. The description gets one human bone per required body bone,
/// and with fingers the 15 finger bones of each hand ("F_<trait name>", three
/// phalanges per finger below the hand) as well.
inline void MakeHumanRig(Transform& root, HumanDescription& description,
                         const std::function<Transform&(const char*, Transform&, const Vector3f&)>& child,
                         bool fingers = false)
{
    Transform& armature = child("Armature", root, Vector3f(0, 0, 0));
    std::vector<Transform*> bones((size_t)HumanTrait::Body::GetBoneCount(), nullptr);
    for (int bone = 0; bone < HumanTrait::Body::GetBoneCount(); ++bone)
    {
        if (!HumanTrait::RequiredBone(bone))
            continue;
        const std::string name(HumanTrait::Body::GetBoneName(bone).c_str());
        const std::string transformName = "B_" + name;
        Transform* parent = &armature;
        int required = HumanTrait::GetParent(bone);
        while (required != -1 && !HumanTrait::RequiredBone(required))
            required = HumanTrait::GetParent(required);
        if (required != -1)
            parent = bones[(size_t)required];
        if (name == "Spine")
            parent = &child("SpineTwist", *parent, Vector3f(0, 0.05f, 0));
        const float side = name.find("Left") == 0 ? -1.0f : name.find("Right") == 0 ? 1.0f : 0.0f;
        Vector3f position(0, 0.2f, 0);
        if (bone == 0)
            position = Vector3f(0, 1, 0);
        else if (name.find("Leg") != std::string::npos || name.find("Foot") != std::string::npos)
            position = Vector3f(side * 0.1f, -0.4f, 0);
        else if (side != 0.0f)
            position = Vector3f(side * 0.2f, 0, 0);
        bones[(size_t)bone] = &child(transformName.c_str(), *parent, position);
        HumanBone human(OrvelStr(name.c_str()));
        human.m_BoneName = transformName.c_str();
        description.m_HumanBones.push_back(human);
        const bool leftHand = name == "LeftHand", rightHand = name == "RightHand";
        if (!fingers || (!leftHand && !rightHand))
            continue;
        const float handSide = leftHand ? -1.0f : 1.0f;
        Transform* phalange = nullptr;
        for (int finger = 0; finger < 15; ++finger)
        {
            const OrvelStr fingerName =
                leftHand ? HumanTrait::LeftFinger::GetBoneName(finger) : HumanTrait::RightFinger::GetBoneName(finger);
            Transform& parentOfFinger = finger % 3 == 0 ? *bones[(size_t)bone] : *phalange;
            const Vector3f offset = finger % 3 == 0 ? Vector3f(handSide * 0.05f, 0, 0.02f * (float)(finger / 3) - 0.04f)
                                                    : Vector3f(handSide * 0.025f, 0, 0);
            phalange = &child((std::string("F_") + fingerName.c_str()).c_str(), parentOfFinger, offset);
            HumanBone fingerBone(fingerName);
            fingerBone.m_BoneName = (std::string("F_") + fingerName.c_str()).c_str();
            description.m_HumanBones.push_back(fingerBone);
        }
    }
}
