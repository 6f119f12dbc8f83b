using System;
using OrvelEngine;

// Managed callers of the avatar and human trait bindings; each reports what it saw.
namespace AvatarCalls
{
    public static class Calls
    {
        static string Try(Func<string> call)
        {
            try { return call(); }
            catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
        }

        public static string Describe(Avatar avatar)
        {
            return Try(() => avatar.isValid + " " + avatar.isHuman);
        }

        public static string Traits()
        {
            return HumanTrait.BoneCount + " " + HumanTrait.BoneName.Length + " " + HumanTrait.MuscleCount + " " +
                   HumanTrait.MuscleName.Length + " " + HumanTrait.MuscleName[13] + ", parent of 39 " +
                   HumanTrait.GetParentBone(39) + ", required " + HumanTrait.RequiredBoneCount + ", muscle " +
                   HumanTrait.MuscleFromBone(37, 2) + ", bone " + HumanTrait.BoneFromMuscle(91);
        }
    }
}
