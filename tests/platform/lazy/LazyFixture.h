#pragma once

// A small library that the lazy-loading tests reach through its stand-in: one function for
// each way arguments and results travel in registers and on the stack.

#include <cstdint>

extern "C" {

struct LazyTriple {
    long a, b, c; // too big for registers: returned through memory the caller passes
};

// Eight integers: six in registers, two on the stack.
long lazy_weigh_ints(int a, int b, int c, int d, int e, int f, int g, int h);
// Nine floating-point numbers (eight in vector registers, one on the stack) between integers.
double lazy_weigh_doubles(int k, double a, double b, double c, double d, double e, double f,
    double g, double h, double i);
// A variadic call: the caller states in %al how many vector registers it used.
double lazy_sum_variadic(int count, ...);
LazyTriple lazy_triple(long seed);
const char* lazy_greeting();
// How often the library was loaded into this process.
int lazy_load_count();
}
