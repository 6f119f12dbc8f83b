namespace OrvelEngine
{
    // The 3D joint components, so that scripts can find them on game objects;
    // their members come with the joint bindings.
    public class Joint : Component { }
    public class HingeJoint : Joint { }
    public class FixedJoint : Joint { }
    public class SpringJoint : Joint { }
    public class CharacterJoint : Joint { }
    public class ConfigurableJoint : Joint { }
}
