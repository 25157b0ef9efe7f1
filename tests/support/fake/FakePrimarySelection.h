#pragma once

#include "platform/PrimarySelection.h"

// Test double: the test sets the owner and the text and counts the reads.
class FakePrimarySelection final : public PrimarySelection
{
public:
    PrimaryOwner current;
    std::optional<QString> selected;
    int reads = 0;

    PrimaryOwner owner() override { return current; }
    std::optional<QString> text(int) override
    {
        ++reads;
        return selected;
    }
};
