using OrvelEngine;

// A script component whose fields animation binds to by name.
namespace AnimationFixtures
{
    public class AnimatedFields : DizoDadurized
    {
        public float speed = 1.5f;
        public int count = 3;
        public bool flag = true;
        public Texture2D texture;
        public Transform target;
        public AnimatedFields partner;
        public Material material;
    }

    public class OtherAnimatedFields : DizoDadurized
    {
        public float speed = 2.5f;
    }
}
