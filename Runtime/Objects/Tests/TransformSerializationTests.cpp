/*
 * Checks how Transforms are written, read, remapped, repaired, destroyed when their links are
 * damaged, and looked up by path. Several tests write m_Father and m_Children directly, because
 * the two sides of a link have to disagree, or form a loop, before the repair or the walk under
 * test has anything to do. A LogRecorder set up just before such a step separates silent repairs
 * from reported ones. A link left one-sided is mended before the test ends, or is cut by the loop
 * fixture's TearDown, so that the clean-up meets a sound hierarchy.
 */
#include "Runtime/Objects/Tests/TransformSerializationTestSupport.h"

TEST_F(TransformSerializationTest, TheStreamedFormHasItsFieldsInOrderWithoutPadding)
{
    Transform& father = NewTransform("Father");
    Transform& t = NewChild("T", father);
    Transform& a = NewChild("A", t);
    Transform& b = NewChild("B", t);
    t.SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(1, 1, 4));

    EXPECT_EQ(TransformBytes(&t.GetGameObject(), Vector3f(1, 1, 4), {&a, &b}, &father).size(), WriteObject(t).size());
    // In order: 12 bytes for the game object reference (a 4-byte and an 8-byte integer), 40 for
    // the ten floats of rotation, position and scale, 4 for the child count, 12 for each of the
    // two children and 12 for the father, 92 in all. One padding byte anywhere would break the
    // sum.
    EXPECT_EQ(12u + 40u + 4u + 12u * 2u + 12u, WriteObject(t).size());
    // Cloning and copying leave every link out, the component's too.
    EXPECT_EQ(40u, WriteObject(t, kSkipObjectLinks).size());

    const std::string tree = DescribeObject(t);
    for (const char* node : {"m_LocalRotation Type:Quaternionf ByteSize:16 MetaFlag:2099200",
                             "m_LocalPosition Type:Vector3f ByteSize:12 MetaFlag:2099200",
                             "m_LocalScale Type:Vector3f ByteSize:12 MetaFlag:2099200",
                             "m_Children Type:vector ByteSize:-1 MetaFlag:65601",
                             "data Type:PPtr<Transform> ByteSize:12 MetaFlag:65601",
                             "m_Father Type:PPtr<Transform> ByteSize:12 MetaFlag:65537"})
        EXPECT_NE(std::string::npos, tree.find(node)) << node << "\n" << tree;
    // Position 0, not merely found: the Transform node has to open the description.
    EXPECT_EQ(0u, tree.find("Base Type:Transform"));
}

TEST_F(TransformSerializationTest, TheLoadingThreadPreallocatesOnlyFileLocalReferences)
{
    PersistentManagerDouble files;
    Transform& father = NewTransform("Father");
    Transform& t = NewTransform("T");
    // The child list is empty, so the game object and the father are the only references that
    // could be preallocated.
    const std::vector<uint8_t> bytes = TransformBytes(&t.GetGameObject(), Vector3f(1, 1, 1), {}, &father);

    // Instance IDs of this process are live objects: no preallocation.
    ReadObject(bytes, t, kLoadingThreadRead);
    EXPECT_TRUE(files.preallocateCalls.empty());
    EXPECT_EQ(&father, t.GetParent());

    // A file-local pair read on the loading thread is preallocated.
    ByteStreamBuilder fileLocal;
    // The first integer is 1 and the 64-bit half carries a live instance ID. The expectations
    // below rely on that same number coming back, both in the preallocation calls and as the
    // resolved father.
    fileLocal.Int(1).Int64(t.GetGameObject().GetInstanceID());
    // Identity rotation, zero position, unit scale and a child count of 0, which puts the father's
    // reference directly after the count.
    fileLocal.Float(0).Float(0).Float(0).Float(1).Float(0).Float(0).Float(0).Float(1).Float(1).Float(1).Int(0);
    fileLocal.Int(1).Int64(father.GetInstanceID());
    ReadObject(fileLocal.GetBytes(), t, kLoadingThreadRead | kFileLocalReferences);
    // The calls come in stream order, game object before father.
    EXPECT_EQ((std::vector<int>{t.GetGameObject().GetInstanceID(), father.GetInstanceID()}), files.preallocateCalls);
    EXPECT_EQ(&father, t.GetParent());
    // The bytes named a father, but no step here gave that father a matching child entry, so the
    // link is taken back by hand.
    t.m_Father = nullptr;
}

TEST_F(TransformSerializationTest, RemappingVisitsChildrenThenFatherWithTheirFlags)
{
    Transform& father = NewTransform("Father");
    Transform& t = NewChild("T", father);
    Transform& child = NewChild("Child", t);
    Transform& other = NewTransform("Other");

    RecordingRemapFunctor functor;
    // Only the child's ID has a replacement, so a change in the child list can be told from a mere
    // visit.
    functor.remap = {{child.GetInstanceID(), other.GetInstanceID()}};
    RemapObject(t, functor, true);
    // The game object is visited ahead of both. The flags are the type tree's in hexadecimal:
    // 0x10041 is the 65601 of the m_Children elements and 0x10001 the 65537 of m_Father.
    const std::vector<std::pair<int, uint32_t> > expected = {{t.GetGameObject().GetInstanceID(), 0x10041},
                                                              {child.GetInstanceID(), 0x10041},
                                                              {father.GetInstanceID(), 0x10001}};
    EXPECT_EQ(expected, functor.seen);
    EXPECT_EQ(std::vector<std::string>{"Other"}, Names(t.m_Children));
    // Child still names T as its father while Other does not, so the old entry goes back to make
    // both directions agree again.
    t.m_Children[0] = &child;
}

TEST_F(TransformSerializationTest, ConsistencyRepairsValuesAndChildLists)
{
    Transform& t = NewTransform("T");
    Transform& a = NewChild("A", t);
    Transform& b = NewChild("B", t);
    Transform& c = NewTransform("C");
    Transform& elsewhere = NewTransform("Elsewhere");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // Non-finite values become 0, the rotation is normalised.
    t.m_LocalRotation = Quaternionf(nan, 0, 0, 1);
    t.m_LocalPosition = Vector3f(inf, 1, 2);
    t.m_LocalScale = Vector3f(1, -inf, 1);
    LogRecorder log;
    // Only the bad component is replaced: (inf, 1, 2) becomes (0, 1, 2), and (nan, 0, 0, 1)
    // becomes (0, 0, 0, 1), which already has length 1.
    t.CheckConsistency();
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), t.GetLocalRotation());
    EXPECT_EQ(Vector3f(0, 1, 2), t.GetLocalPosition());
    EXPECT_EQ(Vector3f(1, 0, 1), t.GetLocalScale());
    // A rotation of length 0.000001 has to end as the identity too and not stay almost zero.
    t.m_LocalRotation = Quaternionf(0, 0, 0, 0.000001f);
    t.CheckConsistency();
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), t.GetLocalRotation());
    // Repairs of values are silent, unlike the repairs of child lists that follow.
    EXPECT_TRUE(log.entries().empty());

    // [A, B, A] with both pointing back.
    t.m_Children.push_back(&a);
    // The first link stays and the later one goes: removing the first A instead would give [B, A].
    t.CheckConsistency();
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Names(t.m_Children));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ(kLinkedMultipleTimes, log.entries()[0].text);
    // The message is tied to the child that was listed twice, not to the father whose list was
    // changed.
    EXPECT_EQ(a.GetInstanceID(), log.entries()[0].instanceID);
    log.clear();

    // [A, null, C] with C under another father (and B pointing back but missing).
    t.m_Children.clear();
    t.m_Children.push_back(&a);
    t.m_Children.push_back(nullptr);
    t.m_Children.push_back(&c);
    c.m_Father = &elsewhere;
    elsewhere.m_Children.push_back(&c);
    // B is cut loose on its own side as well, so this check has only the null entry and C to deal
    // with.
    b.m_Father = nullptr;
    t.CheckConsistency();
    EXPECT_EQ(std::vector<std::string>{"A"}, Names(t.m_Children));
    // One message for each dropped entry, in list order. A null entry has no object of its own to
    // point at, so it is reported against T, while C is reported against itself.
    ASSERT_EQ(2u, log.entries().size());
    EXPECT_EQ(kCannotBeLoaded, log.entries()[0].text);
    EXPECT_EQ(t.GetInstanceID(), log.entries()[0].instanceID);
    EXPECT_EQ(kAnotherParent, log.entries()[1].text);
    EXPECT_EQ(c.GetInstanceID(), log.entries()[1].instanceID);
    // The mask leaves other mode bits free and asks only that the error bits are set.
    for (const LogRecorder::Entry& entry : log.entries())
        EXPECT_EQ(kLogModeError, entry.mode & kLogModeError);
    log.clear();

    // A father that does not list its child is given it back, silently.
    b.m_Father = &t;
    // The check runs on the child, yet it is the father's list that changes: [A] becomes [A, B].
    b.CheckConsistency();
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Names(t.m_Children));
    EXPECT_TRUE(log.entries().empty());
}

// Every walk has to return by itself and log the loop; what it returns is not checked, except that
// SetParent must refuse.
TEST_F(TransformLoopTest, WalksStopAtALoopAndReportIt)
{
    MakeLoop();
    Transform& outsider = NewTransform("Outsider");
    Matrix4x4f matrix;
    const struct
    {
        const char* what;
        std::function<void()> walk;
    } walks[] = {
        {"GetPosition", [&]() { a->GetPosition(); }},
        {"GetRotation", [&]() { a->GetRotation(); }},
        {"GetRoot", [&]() { a->GetRoot(); }},
        {"GetTransformDepth", [&]() { GetTransformDepth(*a); }},
        {"GetScene", [&]() { a->GetScene(); }},
        {"CalculateTransformMatrix", [&]() { a->CalculateTransformMatrix(matrix); }},
        {"GetWorldToLocalMatrix", [&]() { a->GetWorldToLocalMatrix(); }},
        {"InverseTransformPoint", [&]() { a->InverseTransformPoint(Vector3f(1, 2, 3)); }},
        {"TransformPoint", [&]() { a->TransformPoint(Vector3f(1, 2, 3)); }},
        {"GetWorldRotationAndScale", [&]() { a->GetWorldRotationAndScale(); }},
        {"SendTransformChanged", [&]() { a->SendTransformChanged(Transform::kChangedPosition); }},
        {"SetCacheDirty", [&]() { a->SetCacheDirty(); }},
        {"BroadcastMessageAny", [&]() { MessageData data; a->BroadcastMessageAny(kTransformChildrenChanged, data); }},
        {"SendBeforeParentingChanged", [&]() { a->SendBeforeParentingChanged(); }},
        {"CalculateTransformPath", [&]() { CalculateTransformPath(*a, nullptr); }},
        {"FindTransformWithName", [&]() { FindTransformWithName(a, "Nobody"); }},
        {"IsActiveIgnoreImplicitPrefab", [&]() { a->GetGameObject().IsActiveIgnoreImplicitPrefab(); }},
        {"MarkActiveRecursively", [&]() { a->GetGameObject().MarkActiveRecursively(true); }},
        {"SetParent under the loop", [&]() { EXPECT_FALSE(outsider.SetParent(a, Transform::kKeepWorldPose)); }},
    };
    for (const auto& w : walks)
    {
        SCOPED_TRACE(w.what);
        // An earlier row may have left a world matrix marked valid. Clearing both flags makes each
        // row start without a cached matrix to answer from.
        a->m_WorldMatrixCacheValid = false;
        b->m_WorldMatrixCacheValid = false;
        // A new recorder for each row, so that a message from one walk cannot satisfy the check of
        // the next.
        LogRecorder log;
        w.walk();
        // At least one message: a walk may meet the loop more than once.
        EXPECT_LE(1, CountContaining(log, kHierarchyLoop));
    }
    EXPECT_EQ(nullptr, outsider.GetParent());

    // Cloning refuses the island and reports it.
    LogRecorder log;
    EXPECT_EQ(nullptr, CloneObject(a->GetGameObject()));
    EXPECT_LE(1, CountContaining(log, kHierarchyLoop));
    // Whether the game object is active is answered (the cached walk stops on its own).
    a->GetGameObject().IsActive();
}

TEST_F(TransformLoopTest, DestroyingAGameObjectOfALoopEnds)
{
    MakeLoop();
    // The IDs are taken now because the game objects can't be asked for them after the
    // destruction.
    const int idA = a->GetGameObject().GetInstanceID();
    const int idB = b->GetGameObject().GetInstanceID();
    LogRecorder log;
    // B is listed as A's child, so destroying A's game object has to take B's along and still stop
    // when B leads back to A.
    DestroyObjectHighLevel(&a->GetGameObject(), true);
    // TearDown undoes the loop only when this pointer is set. Left as it was, it would write to
    // Transforms that no longer exist.
    a = nullptr;
    b = nullptr;
    EXPECT_LE(1, CountContaining(log, kHierarchyLoop));
    EXPECT_EQ(nullptr, Object::IDToPointer(idA));
    EXPECT_EQ(nullptr, Object::IDToPointer(idB));
}

TEST_F(TransformLoopTest, DestroyingPartOfAChildrenOnlyLoopLeavesNoEntryOfItBehind)
{
    // Child lists that loop while the fathers do not: Transforms listed as
    // children of Transforms that are not their fathers, made in memory (the
    // load repair would have taken such entries out).
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int> > listings; // (lister, listed) by index; 0 is destroyed
        int fatherOfDestroyed;                      // index, -1 for a root
    };
    const Case cases[] = {
        {"two roots listing each other", {{0, 1}, {1, 0}}, -1},
        {"three roots listing round", {{0, 1}, {1, 2}, {2, 0}}, -1},
        {"through a real parent", {{0, 1}, {1, 0}}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Transform* t[] = {&NewTransform("Doomed"), &NewTransform("Lister"), &NewTransform("Third")};
        if (c.fatherOfDestroyed >= 0)
        {
            // The real link is made first, while the child lists are still sound. In the third
            // case Third then lists Doomed rightly, and Lister lists it without being its father.
            ASSERT_TRUE(t[0]->SetParent(t[c.fatherOfDestroyed], Transform::kKeepWorldPose));
        }
        for (const std::pair<int, int>& listing : c.listings)
            t[listing.first]->m_Children.push_back(t[listing.second]);
        // Kept for comparing addresses; it must not be dereferenced once the game object is
        // destroyed.
        const Transform* doomed = t[0];
        const int doomedID = t[0]->GetGameObject().GetInstanceID();

        LogRecorder log;
        DestroyObjectHighLevel(&t[0]->GetGameObject(), true);
        ASSERT_EQ(nullptr, Object::IDToPointer(doomedID));

        // The others survive untouched: not told they are destroyed, still
        // active, and no child list of theirs still names the freed Transform
        // (compared by address only; the entries that were not theirs go too).
        for (int i = 1; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            const bool listsDoomed =
                std::find(t[i]->m_Children.begin(), t[i]->m_Children.end(), doomed) != t[i]->m_Children.end();
            std::vector<std::string> names;
            // The address is compared before the name is read, so a stale entry is printed as
            // "(freed)" without touching its memory.
            for (const Transform* child : t[i]->m_Children)
                names.push_back(child != doomed ? child->GetGameObject().GetName() : "(freed)");
            // Emptied once the findings are copied out, so that no later step, clean-up included,
            // can follow a stale entry when an expectation below fails.
            t[i]->m_Children.clear();
            EXPECT_FALSE(listsDoomed);
            // Empty, not just free of Doomed: in the round of three, Lister listed Third, which
            // survives, and that entry has to go as well because Third's father is not Lister.
            EXPECT_TRUE(names.empty()) << ::testing::PrintToString(names);
            EXPECT_FALSE(t[i]->GetGameObject().IsDestroying());
            EXPECT_TRUE(t[i]->GetGameObject().IsActive());
            EXPECT_EQ(nullptr, t[i]->GetParent());
        }
        // One message for the whole destruction, even where three lists are wrong.
        EXPECT_EQ(1, CountContaining(log, kChildListsNotPointingBack)) << "reported once";
    }
}

TEST_F(TransformLoopTest, LoadingALoopBreaksItAndCarriesOn)
{
    PersistentManagerDouble files;
    a = &NewTransform("A");
    b = &NewTransform("B");
    // Read from data: A under B and B under A, each listing the other.
    ReadObject(TransformBytes(&a->GetGameObject(), Vector3f(1, 1, 1), {b}, b), *a);
    ReadObject(TransformBytes(&b->GetGameObject(), Vector3f(1, 1, 1), {a}, a), *b);

    LogRecorder log;
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // The order decides the outcome: A is added first, and A is the one that loses its father.
    queue.Add(*a);
    queue.Add(*b);
    queue.AwakeFromLoad(kDidLoadFromDisk, true);
    // Breaking one link is enough. With A a root, B's chain runs B, A and ends, so there is
    // nothing left to report for B.
    ASSERT_EQ(1, CountContaining(log, kParentChainLoops));
    EXPECT_EQ(0, CountContaining(log, kHierarchyLoop));

    // The first checked gave up its father: a sound hierarchy of two.
    EXPECT_EQ(nullptr, a->GetParent());
    EXPECT_EQ(a, b->GetParent());
    // A keeps B, which still points to it, while B's entry for A is dropped because A no longer
    // points back.
    EXPECT_EQ(std::vector<std::string>{"B"}, Names(a->m_Children));
    EXPECT_TRUE(b->m_Children.empty());
    EXPECT_EQ(a, b->GetRoot());
    // The broken loop can be cloned, where an intact one makes CloneObject return null.
    Object* clone = CloneObject(a->GetGameObject());
    ASSERT_NE(nullptr, clone);
    Track(clone);
}

TEST_F(TransformPathTest, RelativePathsFollowNamesFathersAndBacktrack)
{
    Transform& t = NewTransform("T");
    // Two children share the name "a", and only the second has a "b", so "a/b" is found only by a
    // search that goes back to the next match after the first one fails.
    Transform& first = NewChild("a", t);
    Transform& second = NewChild("a", t);
    Transform& b = NewChild("b", second);
    NewChild("c", first);
    Transform& dots = NewChild("..x", t);
    Transform& hidden = NewChild("hidden", t);
    hidden.GetGameObject().Deactivate(Orvel::kNormalDeactivate);

    // For "a/c/../../a/b" the search goes to the first "a", to "c", up twice to T, then down
    // through the second "a" to "b". A ".." follows the real father, so "a/b/.." ends at the
    // second "a"; above the root it gives null. "..x" is an ordinary name, and case matters.
    const struct
    {
        const char* path;
        Transform* active;
        Transform* any;
    } cases[] = {
        {"", &t, &t},
        {"a", &first, &first},
        {"a/b", &b, &b},
        {"a/b/..", &second, &second},
        {"a/c/../../a/b", &b, &b},
        {"..", nullptr, nullptr},
        {"../a", nullptr, nullptr},
        {"..x", &dots, &dots},
        {"hidden", nullptr, &hidden},
        {"a/", &first, &first},
        {"A", nullptr, nullptr},
        {"nothing/b", nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.active, FindRelativeTransformWithPath(t, c.path, true));
        EXPECT_EQ(c.any, FindRelativeTransformWithPath(t, c.path, false));
    }
    EXPECT_EQ(&t, FindRelativeTransformWithPath(b, "../..", false));
    EXPECT_EQ(&t, FindRelativeTransformWithPath(second, "..", false));
}

TEST_F(TransformPathTest, ActivePathsStartAtActiveGameObjects)
{
    Transform& cube = NewTransform("Cube");
    // Named so that "Cube" followed by "s" reads "Cubes": "/Cubes/Inner" is found although no
    // slash separates the root's name from its child's.
    Transform& cubes = NewChild("s", cube);
    Transform& inner = NewChild("Inner", cubes);
    Transform& nested = NewChild("Nested", inner);
    // A slash inside a name is matched as part of that name, so "Left/Right/Below" means a child
    // of this one root.
    Transform& slashed = NewTransform("Left/Right");
    Transform& below = NewChild("Below", slashed);

    // A leading slash admits only roots as the start, so "/Inner/Nested" gives null, while
    // "Inner/Nested" may start at any active game object.
    const struct
    {
        const char* path;
        Transform* found;
    } cases[] = {
        {"/Cube", &cube},
        {"Cube", &cube},
        {"/Cubes/Inner", &inner},
        {"Cubes/Inner/Nested", &nested},
        {"/Inner/Nested", nullptr},
        {"Inner/Nested", &nested},
        {"Left/Right/Below", &below},
        {"/Left/Right", &slashed},
        {"/", nullptr},
        {"", nullptr},
        {"Missing", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.found, FindActiveTransformWithPath(c.path));
    }
    // A leading "/" inside a relative search starts over from the roots.
    EXPECT_EQ(&below, FindRelativeTransformWithPath(inner, "/Left/Right/Below", true));
}

TEST_F(TransformPathTest, PathsAreBuiltFromNames)
{
    Transform& root = NewTransform("Root");
    Transform& child = NewChild("Child", root);
    Transform& grandchild = NewChild("Grandchild", child);
    // The given root's own name is left out; with null the path runs from the topmost Transform
    // and includes it.
    EXPECT_EQ("Child/Grandchild", CalculateTransformPath(grandchild, &root));
    EXPECT_EQ("Root/Child/Grandchild", CalculateTransformPath(grandchild, nullptr));
    EXPECT_EQ("", CalculateTransformPath(grandchild, &grandchild));

    std::string path;
    // No separator goes in front of the first name: an empty path becomes "a", then "a/b".
    AppendTransformPath(path, "a");
    AppendTransformPath(path, "b");
    EXPECT_EQ("a/b", path);
    OrvelStr engineString;
    AppendTransformPath(engineString, "x");
    AppendTransformPath(engineString, "y");
    EXPECT_EQ("x/y", std::string(engineString.c_str()));

    EXPECT_EQ(&grandchild, FindTransformWithName(&root, "Grandchild"));
    // The search includes the Transform it starts from.
    EXPECT_EQ(&root, FindTransformWithName(&root, "Root"));
    EXPECT_EQ(nullptr, FindTransformWithName(&root, "Nobody"));
}

TEST_F(TransformPathTest, SearchesNestedTooDeeplyGiveNull)
{
    // A chain of 2100 levels named "n": the path of all of them nests one search per level.
    Transform* level = &NewTransform("n");
    // Holds on to the start of the chain, since the pointer moves down with each new level.
    Transform& top = *level;
    std::string path;
    for (int i = 0; i < 2100; ++i)
    {
        level = &NewChild("n", *level);
        AppendTransformPath(path, "n");
    }
    // Each level has a single child with the right name, so the path does exist and null can only
    // come from the limit on nesting.
    EXPECT_EQ(nullptr, FindRelativeTransformWithPath(top, path.c_str(), false));
    // Within the limit the same search succeeds, so the counter was unwound.
    std::string shorter;
    Transform* expected = &top;
    for (int i = 0; i < 1500; ++i)
    {
        AppendTransformPath(shorter, "n");
        // The only child of each level, so index 0 follows the same route as the path.
        expected = expected->m_Children[0];
    }
    EXPECT_EQ(expected, FindRelativeTransformWithPath(top, shorter.c_str(), false));
}
