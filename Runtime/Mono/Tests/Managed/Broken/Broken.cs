namespace BrokenFixtures
{
    // Methods whose signatures name a class of an assembly that is not there.
    public class Broken
    {
        public int value;
        public Broken(Gone.Missing missing) { value = 1; }
        public Broken() { value = 2; }
        public void Use(Gone.Missing missing) { }
        public void Fine() { }
    }
}
