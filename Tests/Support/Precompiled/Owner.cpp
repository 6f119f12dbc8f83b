// The target that builds the shared precompiled header of the test executables.
int main()
{
    return 0;
}
