#pragma once

#include <QString>
#include <functional>

// Shows a file selected in the desktop's file manager by asking its
// org.freedesktop.FileManager1 service on the session bus. Where no file manager answers,
// the file's folder is opened instead, so the user still lands next to the file. Main
// thread; the answer is awaited without blocking it.
class FileManagerReveal
{
public:
    using OpenFolder = std::function<void(const QString& folder)>;

    static constexpr const char* kService = "org.freedesktop.FileManager1";

    // `service` is the bus name asked; the standard one unless a test stands in for it.
    explicit FileManagerReveal(
        OpenFolder openFolder, QString service = QString::fromLatin1(kService));

    // `done`, when given, hears whether the file manager took the request, after the
    // folder was opened in its place if it did not.
    void reveal(const QString& path, std::function<void(bool shown)> done = {}) const;

private:
    OpenFolder openFolder_;
    QString service_;
};
