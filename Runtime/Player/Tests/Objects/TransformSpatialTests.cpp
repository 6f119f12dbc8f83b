// The object model's transform space cases that create classes of higher areas
// (components of the meshes, rendering and other areas standing for plain ones,
// the managers of the settings), with every class registered.

#include "Runtime/Objects/Tests/TransformSpatialTestSupport.h"

TEST_F(TransformTest, RotatingAboutAnAxis)
{
    Transform& father = NewTransform("Father");
    father.SetLocalRotation(kQuarterTurnY);
    Transform& t = NewChild("T", father, kListener);
    TakeHeard();

    // About the world x axis: the new world rotation is that turn after the old one.
    const Quaternionf before = t.GetRotation();
    t.RotateAroundSafe(Vector3f(2, 0, 0), 1.0f);
    const Quaternionf turn(std::sin(0.5f), 0, 0, std::cos(0.5f));
    ExpectSameRotation(turn * before, t.GetRotation());
    EXPECT_EQ(std::vector<HeardMessage>{Changed("T", 0x02)}, TakeHeard());

    // About a local (father space) axis: A·L.
    const Quaternionf local = t.GetLocalRotation();
    t.RotateAroundLocal(Vector3f(0, 0, 1), 0.5f);
    ExpectSameRotation(Quaternionf(0, 0, std::sin(0.25f), std::cos(0.25f)) * local, t.GetLocalRotation());
    TakeHeard();

    // Axes too short for the safe forms change nothing and send nothing.
    const Quaternionf kept = t.GetLocalRotation();
    t.RotateAroundSafe(Vector3f(0, 0.001f, 0), 1.0f);
    t.RotateAroundLocalSafe(Vector3f(0, 0, 0.001f), 1.0f);
    EXPECT_EQ(kept, t.GetLocalRotation());
    EXPECT_TRUE(TakeHeard().empty());

    // The unsafe form takes the axis as it is: a zero axis only rescales the
    // rotation, which is then normalised, and the change is still sent.
    t.RotateAroundLocal(Vector3f(0, 0, 0), 1.0f);
    ExpectSameRotation(kept, t.GetLocalRotation());
    EXPECT_EQ(std::vector<HeardMessage>{Changed("T", 0x02)}, TakeHeard());
}
