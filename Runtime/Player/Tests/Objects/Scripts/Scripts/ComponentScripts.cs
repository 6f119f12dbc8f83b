using OrvelEngine;

namespace ComponentFixtures
{
    public class Plain : DizoDadurized { }

    [RequireComponent(typeof(AudioSource))]
    public class NeedsAudio : DizoDadurized { }

    [RequireComponent(typeof(NeedsAudio))]
    public class NeedsScript : DizoDadurized { }

    // A requirement that names a script class without a runtime script: passed over.
    [RequireComponent(typeof(Unregistered))]
    public class NeedsUnregistered : DizoDadurized { }
    public class Unregistered : DizoDadurized { }

    [DisallowMultipleComponent]
    public class Single : DizoDadurized { }
    public class SingleChild : Single { }

    public class Holder : ZevorivoroRuravu { }

    public static class Statics
    {
        public static Object kept;
    }
}
