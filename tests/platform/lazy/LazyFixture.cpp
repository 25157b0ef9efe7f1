#include "LazyFixture.h"

#include "LazyFixtureBase.h"

#include <cstdarg>

namespace
{
int loads = 0;
__attribute__((constructor)) void countLoad()
{
    ++loads;
}
} // namespace

extern "C" {

long lazy_weigh_ints(int a, int b, int c, int d, int e, int f, int g, int h)
{
    return a + 10L * b + 100L * c + 1000L * d + 10000L * e + 100000L * f + 1000000L * g
        + 10000000L * h;
}

double lazy_weigh_doubles(
    int k, double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return k * (a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i);
}

double lazy_sum_variadic(int count, ...)
{
    va_list args;
    va_start(args, count);
    double sum = 0;
    for (int n = 0; n < count; ++n)
        sum += va_arg(args, double) * (n + 1);
    va_end(args);
    return sum;
}

LazyTriple lazy_triple(long seed)
{
    return {seed, seed * 2, seed * 3};
}

const char* lazy_greeting()
{
    return lazy_base_greeting();
}

int lazy_load_count()
{
    return loads;
}
}
