#include "MissingFixture.h"

extern "C" {

int missing_open(const char*)
{
    return 0;
}

void* missing_alloc()
{
    static int object;
    return &object;
}

MissingStatus missing_status()
{
    return {0, 0, "fine"};
}

void missing_release(void*) { }
}
