#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

// Saves a PNG of `lines` in black on white, large enough for text recognition to read
// exactly, and returns its path. Needs the GUI application (fonts).
inline QString saveTextPicture(const QString& path, const QStringList& lines)
{
    QImage image(640, 60 + 50 * int(lines.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(20, 60 + 50 * i, lines[i]);
    painter.end();
    image.save(path, "PNG");
    return path;
}
