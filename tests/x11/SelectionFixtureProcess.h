#pragma once

#include <QByteArray>
#include <QHash>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable strings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// The selection fixture program (fixtures/SelectionFixture.cpp) running in the session,
// in front, with the positions of its words and the last text it reported.
class SelectionFixtureProcess
{
public:
    ~SelectionFixtureProcess();

    // Starts it and waits until it is the front program and has said where its words
    // are; false when it never got there.
    bool start(const QStringList& arguments = {});
    qint64 pid() const { return process_.processId(); }

    // Where a word begins and ends, on the middle of its line.
    QPoint wordStart(int index) const { return words_.value(index).first; }
    QPoint wordEnd(int index) const { return words_.value(index).second; }
    // The text area's text as last reported, line breaks as \n.
    QString text();

    // Runs xdotool with the arguments and waits for it.
    static bool xdotool(const QStringList& arguments);
    // Drags with the left button from the start of one word to the end of another.
    bool dragAcross(int fromWord, int toWord);
    bool doubleClick(int wordIndex);

private:
    void readOutput();

    QProcess process_;
    QByteArray pending_;
    QHash<int, std::pair<QPoint, QPoint>> words_;
    QString text_;
};

// Turns the session's accessibility switch on for the lifetime of the object, and back
// to what it was afterwards.
class SessionAccessibility
{
public:
    SessionAccessibility();
    ~SessionAccessibility();

private:
    bool before_ = false;
};
