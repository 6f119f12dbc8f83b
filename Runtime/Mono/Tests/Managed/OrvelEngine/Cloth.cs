namespace OrvelEngine
{
    // The cloth component (class 183); its members come with the cloth's
    // script calls.
    public sealed partial class Cloth : Behaviour
    {
    }
}
