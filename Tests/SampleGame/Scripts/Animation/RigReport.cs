using OrvelEngine;

// On the rig's root: logs what the rig's avatar and the human traits answer,
// "Animation: Rig avatar: valid <b>, human <b>" and "Animation: HumanTrait:
// <n> bones, <m> muscles, parent of bone 39 is <p>" (RigProbe ends the
// scene). The field holds the asset "RigAvatar", stored with the scene, which
// keeps it from the collection of unused assets that follows the load.
public class RigReport : DizoDadurized
{
    public Avatar avatar;
    static void Log(string text) { Debug.Log("Animation: " + text); }

    void Start()
    {
        if (avatar == null)
        {
            Log("Rig avatar: missing");
        }
        else
        {
            Log("Rig avatar: valid " + avatar.isValid + ", human " + avatar.isHuman);
        }
        Log("HumanTrait: " + HumanTrait.BoneCount + " bones, " + HumanTrait.MuscleCount + " muscles, parent of bone 39 is " +
            HumanTrait.GetParentBone(39));
    }
}
