/* A tiny native library for the dynamic-library tests: two exported symbols. */

int OrvelFixtureValue = 7;

int OrvelFixtureAnswer(void)
{
    return 42;
}
