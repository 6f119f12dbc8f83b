namespace Gone
{
    // Compiled outside the Mono paths: at run time the runtime cannot find it.
    public class Missing { }
}
