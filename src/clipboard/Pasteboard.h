#pragma once

#include <QObject>

class QClipboard;
class QMimeData;

// The desktop's clipboard as the history sees it. Qt has no change count, so one is
// kept here: every change Qt reports, ours included, raises it by one.
class Pasteboard : public QObject
{
    Q_OBJECT

public:
    explicit Pasteboard(QClipboard* clipboard, QObject* parent = nullptr);
    // The application's clipboard; needs the GUI application.
    static Pasteboard& shared();

    qint64 changeCount() const { return changeCount_; }
    QClipboard* clipboard() const { return clipboard_; }

    // Replaces the clipboard's content with `data` (taking it over), or empties the
    // clipboard when `data` holds nothing.
    void write(QMimeData* data);

private:
    QClipboard* clipboard_;
    qint64 changeCount_ = 0;
};
