#pragma once

// A library whose stand-in points at a file that does not exist: the tests check what its
// functions return instead of crashing.

extern "C" {

struct MissingStatus {
    int code;
    int subcode;
    const char* message;
};

int missing_open(const char* path); // 0 on success, negative on failure
void* missing_alloc();
MissingStatus missing_status();
void missing_release(void* object);
}
