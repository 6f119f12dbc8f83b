#include "Runtime/Player/PlayerMain.h"

int main(int argc, char** argv)
{
    return PlayerMain(argc, const_cast<const char**>(argv));
}
