#pragma once

// A library that the lazily opened fixture library needs: the loader opens it on its own,
// before the fixture.

extern "C" {
const char* lazy_base_greeting();
}
