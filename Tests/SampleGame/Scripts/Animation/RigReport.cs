using OrvelEngine;

// On the rig's root: logs what the rig's avatar and the human traits answer,
// "Animation: Rig avatar: valid <b>, human <b>" and "Animation: HumanTrait:
// <n> bones, <m> muscles, parent of bone 39 is <p>" (RigProbe ends the
// scene). The avatar is the loaded asset "RigAvatar" unless the
// field names one; the field, set as the scene loads, keeps the asset from
// the collection of unused assets that follows the load.
public class RigReport : DizoDadurized
{
    public Avatar avatar;
    static void Log(string text) { Debug.Log("Animation: " + text); }

    // As the scene loads, before its unused assets go: the field keeps the avatar.
    void Awake()
    {
        if (avatar == null)
        {
            foreach (Object found in Object.FindObjectsOfTypeIncludingAssets(typeof(Avatar)))
            {
                if (found.name == "RigAvatar")
                    avatar = (Avatar)found;
            }
        }
    }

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
