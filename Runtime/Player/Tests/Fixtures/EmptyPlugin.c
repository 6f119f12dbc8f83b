/* A native plug-in without any of the optional entry points. */

__attribute__((visibility("default"))) int EmptyPluginValue(void)
{
    return 7;
}
