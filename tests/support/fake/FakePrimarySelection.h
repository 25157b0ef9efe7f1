#pragma once

#include "platform/PrimarySelection.h"

// Test double: the test sets the owner and the text and counts the reads. The text is
// handed over at once.
class FakePrimarySelection final : public PrimarySelection
{
public:
    PrimaryOwner current;
    std::optional<QString> selected;
    int reads = 0;

    PrimaryOwner owner() override { return current; }
    void readText(int, QObject*, TextDone done) override
    {
        ++reads;
        done(selected);
    }
};
