#include "LazyFixtureBase.h"

extern "C" {

const char* lazy_base_greeting()
{
    return "hello from the real library";
}
}
