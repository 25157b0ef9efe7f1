// Checks that a window shows its texts whole in the interface language the test runs in.
#pragma once

#include "core/TextLookup.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>

inline std::string where(const QWidget* widget, const QString& text)
{
    return (TextTables::shared().language().rawValue() + QStringLiteral(": ")
        + QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"") + text
        + QStringLiteral("\""))
        .toStdString();
}

// Every one-line label and button shown in `window` is as wide as its text needs.
inline void expectOneLineTextsWhole(QWidget& window)
{
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&window) && !label->wordWrap() && !label->text().isEmpty()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << where(label, label->text());
        }
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(&window) && !button->text().isEmpty()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << where(button, button->text());
        }
    }
}

// Every label that wraps has the height its lines need at its width.
inline void expectWrappedTextsWhole(QWidget& window)
{
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&window) && label->wordWrap() && !label->text().isEmpty()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << where(label, label->text());
        }
    }
}
