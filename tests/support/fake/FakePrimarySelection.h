#pragma once

#include "platform/PrimarySelection.h"

#include <QStringList>

// Test double: the test sets the owner and the text and counts the reads. The text is
// handed over at once.
class FakePrimarySelection final : public PrimarySelection
{
public:
    PrimaryOwner current;
    std::optional<QString> selected;
    int reads = 0;
    // keepForPaste(), lentForPaste() and pasteDropped(), in order.
    QStringList loans;

    PrimaryOwner owner() override { return current; }
    void readText(int, QObject*, TextDone done) override
    {
        ++reads;
        done(selected);
    }
    void keepForPaste() override { loans.append(QStringLiteral("keep")); }
    void lentForPaste(std::optional<quint32>) override { loans.append(QStringLiteral("lent")); }
    void pasteDropped() override { loans.append(QStringLiteral("dropped")); }
};
