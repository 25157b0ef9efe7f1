#include "ui/Symbols.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace
{

// The program's sources with their comments blanked out; literals stay as they are.
QMap<QString, QString> programSources()
{
    QMap<QString, QString> sources;
    QDirIterator it(QStringLiteral(VX_SOURCE_DIR "/src"),
        {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        QString code;
        code.reserve(text.size());
        for (qsizetype i = 0; i < text.size();) {
            if (text.mid(i, 2) == QLatin1String("//") || text.mid(i, 2) == QLatin1String("/*")) {
                const bool line = text.at(i + 1) == u'/';
                qsizetype end
                    = text.indexOf(line ? QStringLiteral("\n") : QStringLiteral("*/"), i + 2);
                end = end < 0 ? text.size() : (line ? end : end + 2);
                code += QString(end - i, u' ');
                i = end;
            } else if (text.at(i) == u'"' || text.at(i) == u'\'') {
                const QChar quote = text.at(i);
                qsizetype end = i + 1;
                while (end < text.size() && text.at(end) != quote)
                    end += text.at(end) == u'\\' ? 2 : 1;
                code += text.mid(i, end + 1 - i);
                i = end + 1;
            } else {
                code += text.at(i++);
            }
        }
        sources.insert(it.filePath(), code);
    }
    return sources;
}

// The arguments of the call whose list opens at `open`, as written.
QStringList argumentsAt(const QString& code, qsizetype open)
{
    QStringList arguments;
    QString current;
    int depth = 0;
    for (qsizetype i = open + 1; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            qsizetype end = i + 1;
            while (end < code.size() && code.at(end) != u'"')
                end += code.at(end) == u'\\' ? 2 : 1;
            current += code.mid(i, end + 1 - i);
            i = end;
        } else if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
            current += c;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (depth-- == 0) {
                arguments << current.trimmed();
                break;
            }
            current += c;
        } else if (c == u',' && depth == 0) {
            arguments << current.trimmed();
            current.clear();
        } else if (c == u';') {
            break;
        } else {
            current += c;
        }
    }
    return arguments;
}

// Every literal name handed to a parameter called `symbol`, with the file it is in: the
// functions, constructors and lambdas with such a parameter are found first (those of a
// source file are called only there), then the calls of each.
QMap<QString, QString> symbolNamesAskedFor()
{
    const QMap<QString, QString> sources = programSources();
    struct Callee {
        QString name;
        QString onlyIn;
        int position;
    };
    QList<Callee> callees;
    static const QRegularExpression parameter(QStringLiteral(
        R"re((?:QString|char|QStringView|QLatin1String)\s*[*&]?\s*symbol\s*(?=[,)=]))re"));
    static const QRegularExpression lambda(QStringLiteral(R"re((\w+)\s*=\s*\[[^\]]*\]\s*$)re"));
    static const QRegularExpression function(QStringLiteral(R"re((\w+)\s*$)re"));
    for (auto file = sources.cbegin(); file != sources.cend(); ++file) {
        const QString& code = file.value();
        for (auto match = parameter.globalMatch(code); match.hasNext();) {
            qsizetype i = match.next().capturedStart();
            int depth = 0;
            int position = 0;
            while (--i >= 0) {
                const QChar c = code.at(i);
                if (c == u')' || c == u']' || c == u'}')
                    ++depth;
                else if ((c == u'(' || c == u'[' || c == u'{') && depth-- == 0)
                    break;
                else if (c == u',' && depth == 0)
                    ++position;
            }
            if (i < 0 || code.at(i) != u'(')
                continue; // a variable or a field, not a parameter
            const QString before = code.left(i);
            auto named = lambda.match(before);
            if (!named.hasMatch())
                named = function.match(before);
            if (named.hasMatch())
                callees.append({named.captured(1),
                    file.key().endsWith(QLatin1String(".cpp")) ? file.key() : QString(), position});
        }
    }

    static const QRegularExpression plain(QStringLiteral(
        R"re(^(?:(?:QStringLiteral|QString|QLatin1String)\s*\(\s*"([^"\\]*)"\s*\)|"([^"\\]*)")$)re"));
    static const QRegularExpression quoted(QStringLiteral(R"re(QStringLiteral\("([^"\\]*)"\))re"));
    QMap<QString, QString> names;
    for (const Callee& callee : callees) {
        const QRegularExpression call(QStringLiteral("\\b%1\\s*[({]").arg(callee.name));
        for (auto file = sources.cbegin(); file != sources.cend(); ++file) {
            if (!callee.onlyIn.isEmpty() && callee.onlyIn != file.key())
                continue;
            for (auto match = call.globalMatch(file.value()); match.hasNext();) {
                const QStringList arguments
                    = argumentsAt(file.value(), match.next().capturedEnd() - 1);
                if (callee.position >= arguments.size())
                    continue;
                const QString& argument = arguments.at(callee.position);
                QStringList literals;
                if (const auto one = plain.match(argument); one.hasMatch())
                    literals << one.captured(1) + one.captured(2);
                else if (argument.contains(u'?')) // either of two names
                    for (auto each = quoted.globalMatch(argument); each.hasNext();)
                        literals << each.next().captured(1);
                for (const QString& literal : literals) {
                    if (!literal.isEmpty())
                        names.insert(literal, QFileInfo(file.key()).fileName());
                }
            }
        }
    }
    return names;
}

} // namespace

TEST(Symbols, EveryNameHasAGlyphInTheInstalledFont)
{
    ASSERT_TRUE(QFileInfo::exists(Symbols::fontPath()));
    ASSERT_TRUE(Symbols::fontAvailable());
    const QRawFont font = QRawFont::fromFont(Symbols::font(16));
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(font.familyName(), "Material Icons");
    for (const QString& name : Symbols::names()) {
        const auto glyph = Symbols::glyph(name);
        ASSERT_TRUE(glyph) << name.toStdString();
        EXPECT_TRUE(font.supportsCharacter(uint(glyph->codePoint))) << name.toStdString();
    }
}

TEST(Symbols, EveryNameTheProgramAsksForHasAGlyph)
{
    const QMap<QString, QString> asked = symbolNamesAskedFor();
    // The search finds the calls it is meant to: a kit button, a direct drawing, a
    // helper of one file and a name chosen by a condition.
    for (const char* known : {"xmark.circle.fill", "photo", "pencil", "pin.slash"})
        EXPECT_TRUE(asked.contains(QString::fromLatin1(known))) << known;
    for (auto it = asked.cbegin(); it != asked.cend(); ++it)
        EXPECT_TRUE(Symbols::glyph(it.key()))
            << it.key().toStdString() << " in " << it.value().toStdString();
}

TEST(Symbols, KnowsTheNamesTheInterfaceUses)
{
    for (const char* name : {"sparkles", "checkmark", "character.bubble", "pin", "pin.slash",
             "trash", "text.alignleft", "link", "paintpalette", "photo", "doc"}) {
        EXPECT_TRUE(Symbols::glyph(name)) << name;
    }
    EXPECT_FALSE(Symbols::glyph("no.such.symbol"));
    EXPECT_TRUE(Symbols::glyph("pin.slash")->slashed);
    EXPECT_FALSE(Symbols::glyph("pin")->slashed);
}

TEST(Symbols, DrawsTheGlyphAndNothingForAnUnknownName)
{
    const auto inkOf = [](const QString& name) {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Symbols::draw(painter, QRectF(0, 0, 40, 40), name, 24, Qt::white);
        painter.end();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                ink += qAlpha(image.pixel(x, y)) > 128;
        }
        return ink;
    };
    EXPECT_GT(inkOf("trash"), 40);
    EXPECT_EQ(inkOf("no.such.symbol"), 0);
    // The crossed-out pin is the pin plus its stroke.
    EXPECT_GT(inkOf("pin.slash"), inkOf("pin"));
}
