// Checks every built-in interface text table against the list of keys.
#include "core/CountText.h"
#include "core/TextLookup.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace
{

struct KeyList {
    QStringList base;
    QStringList late;
};

const KeyList& keys()
{
    static const KeyList list = [] {
        QFile f(VX_SOURCE_DIR "/i18n/keys.json");
        KeyList k;
        if (!f.open(QIODevice::ReadOnly))
            return k;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        for (const QJsonValue& v : o.value("base").toArray())
            k.base.append(v.toString());
        for (const QJsonValue& v : o.value("late").toArray())
            k.late.append(v.toString());
        return k;
    }();
    return list;
}

TextTable tableOf(AppLanguage language)
{
    QList<TextTable> pieces;
    for (const QString& name : TextTables::pieceNames(language))
        pieces.append(TextTables::builtInPiece(name));
    return TextTables::merge(pieces);
}

QSet<QString> asSet(const QStringList& l)
{
    return QSet<QString>(l.cbegin(), l.cend());
}

// A string literal of the program's sources; adjacent literals are joined, as the compiler
// joins them, and comments are skipped.
struct SourceLiteral {
    QString text;
    bool lookedUp; // written as L("…")
};

QList<SourceLiteral> literalsOf(const QString& code)
{
    QList<SourceLiteral> out;
    qsizetype i = 0;
    const qsizetype n = code.size();
    qsizetype lastEnd = -1;
    while (i < n) {
        const QChar c = code[i];
        if (c == u'/' && i + 1 < n && code[i + 1] == u'/') {
            while (i < n && code[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && code[i + 1] == u'*') {
            const qsizetype end = code.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == u'\'') {
            // A character literal, which may be a quote.
            i += code.mid(i, 4).startsWith(QStringLiteral("'\\")) ? 4 : 3;
            continue;
        }
        if (c != u'"') {
            ++i;
            continue;
        }
        QString text;
        qsizetype j = i + 1;
        for (; j < n && code[j] != u'"'; ++j) {
            if (code[j] == u'\\' && j + 1 < n) {
                ++j;
                text += code[j] == u'n' ? QChar(u'\n') : code[j];
            } else {
                text += code[j];
            }
        }
        const bool joins
            = lastEnd >= 0 && !out.isEmpty() && code.mid(lastEnd, i - lastEnd).trimmed().isEmpty();
        if (joins) {
            out.last().text += text;
        } else {
            const QString before = code.left(i).trimmed();
            out.append({text, before.endsWith(QStringLiteral("L("))});
        }
        i = j + 1;
        lastEnd = i;
    }
    return out;
}

// The table keys that the program's sources name, and whether each is ever looked up
// through L() alone.
const QHash<QString, bool>& keysInSources()
{
    static const QHash<QString, bool> used = [] {
        QSet<QString> all;
        for (const QString& k : keys().base + keys().late)
            all.insert(k);
        QHash<QString, bool> found;
        QDirIterator it(
            VX_SOURCE_DIR "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const SourceLiteral& l : literalsOf(QString::fromUtf8(f.readAll()))) {
                if (all.contains(l.text))
                    found[l.text] = found.value(l.text) || l.lookedUp;
            }
        }
        return found;
    }();
    return used;
}

const QList<AppLanguage::Value>& everyLanguage()
{
    static const QList<AppLanguage::Value> list = {AppLanguage::vi, AppLanguage::en,
        AppLanguage::ja, AppLanguage::ko, AppLanguage::zhHans, AppLanguage::zhHant, AppLanguage::fr,
        AppLanguage::de, AppLanguage::es, AppLanguage::ptBR, AppLanguage::it, AppLanguage::ru,
        AppLanguage::th, AppLanguage::id, AppLanguage::tr, AppLanguage::pl, AppLanguage::nl};
    return list;
}

class EveryTable : public testing::TestWithParam<AppLanguage::Value>
{
};

} // namespace

TEST(TextTables, KeyListHoldsEveryTextTheSourcesLookUp)
{
    const QSet<QString> listed = asSet(keys().base).unite(asSet(keys().late));
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_TRUE(asSet(keys().base).intersect(asSet(keys().late)).isEmpty());

    // Every text looked up with L("…") has its key, so no language falls back to the key.
    QSet<QString> lookedUp;
    QDirIterator it(
        VX_SOURCE_DIR "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        for (const SourceLiteral& l : literalsOf(QString::fromUtf8(f.readAll()))) {
            if (l.lookedUp)
                lookedUp.insert(l.text);
        }
    }
    ASSERT_FALSE(lookedUp.isEmpty());
    for (const QString& text : lookedUp)
        EXPECT_TRUE(listed.contains(text)) << "no key: " << text.toStdString();
}

TEST_P(EveryTable, HoldsEveryKeyWithItsPlaceholdersAndLookupUsesIt)
{
    const AppLanguage language = GetParam();
    const TextTable table = tableOf(language);
    const QSet<QString> expected = asSet(keys().base).unite(asSet(keys().late));
    // Counted texts may add the forms their language gives some numbers ("key#one").
    QSet<QString> plainKeys;
    for (const QString& key : table.keys()) {
        const qsizetype mark = key.indexOf(u'#');
        if (mark < 0) {
            plainKeys.insert(key);
            continue;
        }
        const QString base = key.left(mark);
        const QString form = key.mid(mark + 1);
        EXPECT_TRUE(expected.contains(base) && base.contains(QStringLiteral("%@")))
            << key.toStdString();
        bool used = false;
        for (qint64 n = 0; n < 200 && !used; ++n)
            used = pluralFormName(pluralForm(language, n)) == form
                && form != QStringLiteral("other");
        EXPECT_TRUE(used) << language.rawValue().toStdString() << ": " << key.toStdString();
    }
    EXPECT_EQ(plainKeys, expected) << language.rawValue().toStdString();

    const TextTables tables(language);
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const std::string where = (language.rawValue() + ": " + it.key()).toStdString();
        EXPECT_FALSE(it.value().trimmed().isEmpty()) << where;
        EXPECT_EQ(it.value().count(QStringLiteral("%@")), it.key().count(QStringLiteral("%@")))
            << where;
        EXPECT_EQ(it.value().count(u'\n'), it.key().count(u'\n')) << where;
        EXPECT_EQ(tables.lookup(it.key()), it.value()) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, EveryTable,
    testing::Values(AppLanguage::en, AppLanguage::ja, AppLanguage::ko, AppLanguage::zhHans,
        AppLanguage::zhHant, AppLanguage::fr, AppLanguage::de, AppLanguage::es, AppLanguage::ptBR,
        AppLanguage::it, AppLanguage::ru, AppLanguage::th, AppLanguage::id, AppLanguage::tr,
        AppLanguage::pl, AppLanguage::nl),
    [](const auto& info) { return AppLanguage(info.param).rawValue().remove(u'-').toStdString(); });

TEST(TextTables, CountsTakeTheirLanguagesForms)
{
    struct Case {
        AppLanguage language;
        qint64 count;
        PluralForm form;
    };
    const Case cases[] = {
        {AppLanguage::en, 1, PluralForm::one},
        {AppLanguage::en, 0, PluralForm::other},
        {AppLanguage::en, 21, PluralForm::other},
        {AppLanguage::fr, 0, PluralForm::one},
        {AppLanguage::fr, 2, PluralForm::other},
        {AppLanguage::ptBR, 1, PluralForm::one},
        {AppLanguage::ru, 1, PluralForm::one},
        {AppLanguage::ru, 21, PluralForm::one},
        {AppLanguage::ru, 11, PluralForm::many},
        {AppLanguage::ru, 3, PluralForm::few},
        {AppLanguage::ru, 13, PluralForm::many},
        {AppLanguage::ru, 25, PluralForm::many},
        {AppLanguage::pl, 1, PluralForm::one},
        {AppLanguage::pl, 21, PluralForm::many},
        {AppLanguage::pl, 24, PluralForm::few},
        {AppLanguage::ja, 1, PluralForm::other},
        {AppLanguage::vi, 1, PluralForm::other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pluralForm(c.language, c.count), c.form)
            << c.language.rawValue().toStdString() << " " << c.count;

    const TextTables en(AppLanguage::en);
    const CountForms enForms(AppLanguage::en);
    EXPECT_EQ(enForms.lookup(en, QStringLiteral("%@ mục"), 1), QStringLiteral("%@ item"));
    EXPECT_EQ(enForms.lookup(en, QStringLiteral("%@ mục"), 2), QStringLiteral("%@ items"));
    EXPECT_EQ(enForms.lookup(en, QStringLiteral("%@ mục"), 0), QStringLiteral("%@ items"));
    const TextTables fr(AppLanguage::fr);
    const CountForms frForms(AppLanguage::fr);
    EXPECT_EQ(frForms.lookup(fr, QStringLiteral("%@ tệp"), 0), QStringLiteral("%@ fichier"));
    EXPECT_EQ(frForms.lookup(fr, QStringLiteral("%@ tệp"), 5), QStringLiteral("%@ fichiers"));
    // A text without forms serves every number; a language missing a form does not borrow
    // the English one; Vietnamese shows the key.
    const QString ago = QStringLiteral("%@ giây trước");
    EXPECT_EQ(frForms.lookup(fr, ago, 1), fr.lookup(ago));
    const TextTables it(AppLanguage::it);
    EXPECT_EQ(CountForms(AppLanguage::it).lookup(it, QStringLiteral("%@ mục"), 1),
        it.lookup(QStringLiteral("%@ mục")));
    const TextTables vi(AppLanguage::vi);
    EXPECT_EQ(CountForms(AppLanguage::vi).lookup(vi, QStringLiteral("%@ mục"), 1),
        QStringLiteral("%@ mục"));
}

TEST(TextTables, ShownTextsUseLinuxWords)
{
    // What a Mac calls its places and its camera housing has no meaning on a Linux desktop.
    static const QRegularExpression macWords(
        QStringLiteral("finder|mac\\s*os|\\bmac\\b|notch|encoche|çentik|ノッチ|노치|刘海|瀏海"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QHash<QString, bool>& used = keysInSources();
    ASSERT_TRUE(used.contains(QStringLiteral("Hiện trong trình quản lý tệp")));
    for (AppLanguage::Value language : everyLanguage()) {
        const TextTables tables(language);
        for (auto it = used.cbegin(); it != used.cend(); ++it) {
            const QString shown = tables.lookup(it.key());
            EXPECT_FALSE(macWords.match(shown).hasMatch())
                << AppLanguage(language).rawValue().toStdString() << ": " << shown.toStdString();
        }
    }
}

TEST(TextTables, ShownCountsTakeTheirForms)
{
    // A count followed by an English plural noun ("%@ lines", "%@ recorded clicks") is a
    // counted text; sizes ("%@ × %@ pixels") and a name before its verb ("%@ is") are not.
    static const QRegularExpression counted(
        QStringLiteral("(?<!× )%@ (?!(?:is|has|was|as)\\b)(?:[a-z]+ )?[a-z]+s\\b"));
    const TextTable english = tableOf(AppLanguage::en);
    const QHash<QString, bool>& used = keysInSources();
    int found = 0;
    for (auto it = used.cbegin(); it != used.cend(); ++it) {
        if (!counted.match(english.value(it.key())).hasMatch())
            continue;
        ++found;
        const std::string key = it.key().toStdString();
        EXPECT_TRUE(english.contains(it.key() + QStringLiteral("#one"))) << key;
        EXPECT_FALSE(it.value()) << "looked up without its count: " << key;
    }
    EXPECT_GT(found, 0);
}

TEST(TextTables, LanguagesWithMoreThanTwoFormsGiveEveryCountedTextEachForm)
{
    // The counted texts are those English gives a singular.
    QStringList counted;
    const TextTable english = tableOf(AppLanguage::en);
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        if (it.key().endsWith(QStringLiteral("#one")))
            counted << it.key().chopped(4);
    }
    ASSERT_GE(counted.size(), 10);
    QList<AppLanguage::Value> checked;
    for (AppLanguage::Value value : everyLanguage()) {
        const AppLanguage language(value);
        QSet<int> forms;
        for (qint64 n = 0; n < 200; ++n)
            forms.insert(int(pluralForm(language, n)));
        if (forms.size() <= 2)
            continue;
        checked << value;
        // The plain key holds the form of most numbers; each other form has its own entry.
        const TextTable table = tableOf(language);
        for (const QString& key : counted) {
            for (const int form : forms) {
                if (PluralForm(form) == PluralForm::many || PluralForm(form) == PluralForm::other)
                    continue;
                const QString formKey = key + u'#' + pluralFormName(PluralForm(form));
                EXPECT_TRUE(table.contains(formKey))
                    << language.rawValue().toStdString() << ": " << formKey.toStdString();
            }
        }
    }
    EXPECT_TRUE(checked.contains(AppLanguage::ru) && checked.contains(AppLanguage::pl));

    const TextTables ru(AppLanguage::ru);
    const CountForms ruForms(AppLanguage::ru);
    const QString keep = QStringLiteral("Giữ tối đa %@ mục (không tính mục đã ghim)");
    for (const auto& [count, text] : std::initializer_list<std::pair<qint64, const char*>>{
             {1, "Хранить до 1 элемента (без учёта закреплённых)"},
             {21, "Хранить до 21 элемента (без учёта закреплённых)"},
             {3, "Хранить до 3 элементов (без учёта закреплённых)"},
             {11, "Хранить до 11 элементов (без учёта закреплённых)"}}) {
        EXPECT_EQ(substitutePlaceholders(ruForms.lookup(ru, keep, count), {QString::number(count)}),
            QString::fromUtf8(text));
    }
    const TextTables pl(AppLanguage::pl);
    const CountForms plForms(AppLanguage::pl);
    EXPECT_EQ(plForms.lookup(pl, QStringLiteral("%@ tệp"), 22), QStringLiteral("%@ pliki"));
    EXPECT_EQ(plForms.lookup(pl, QStringLiteral("%@ tệp"), 25), QStringLiteral("%@ plików"));
}

TEST(TextTables, VietnameseShowsTheKeys)
{
    const TextTables vi(AppLanguage::vi);
    for (const QString& key : keys().base + keys().late) {
        // A key that names its sense shows the word alone.
        const QString shown = key.contains(u'|') ? key.section(u'|', 0, 0) : key;
        EXPECT_EQ(vi.lookup(key), shown);
    }
    EXPECT_EQ(vi.lookup(QStringLiteral("Kết thúc|thời điểm")), QStringLiteral("Kết thúc"));
}

TEST(TextTables, TellingRows)
{
    struct Row {
        AppLanguage language;
        const char* key;
        const char* text;
    };
    const Row rows[] = {
        {AppLanguage::en, "Ngôn ngữ giao diện", "App language"},
        {AppLanguage::ja, "Ngôn ngữ giao diện", "表示言語"},
        {AppLanguage::de, "Ngôn ngữ giao diện", "App-Sprache"},
        {AppLanguage::en, "%@ đang dùng cho \"%@\"", "%@ is already used for \"%@\""},
        {AppLanguage::ja, "%@ đang dùng cho \"%@\"", "%@ は「%@」で使用中です"},
        {AppLanguage::fr, "%@ đang dùng cho \"%@\"", "%@ est déjà utilisé pour « %@ »"},
        {AppLanguage::en, "Chỉ dịch khi bấm Shift hoặc ⌥D",
            "Only translate when I press Shift or ⌥D"},
        {AppLanguage::ja, "Chỉ dịch khi bấm Shift hoặc ⌥D", "Shiftまたは⌥Dを押したときだけ翻訳"},
        {AppLanguage::es, "Chỉ dịch khi bấm Shift hoặc ⌥D",
            "Traducir solo cuando pulse Shift o ⌥D"},
        {AppLanguage::en, "Cần mở lại Velmoratix để đổi ngôn ngữ.",
            "Restart Velmoratix to change the language."},
        {AppLanguage::ja, "Cần mở lại Velmoratix để đổi ngôn ngữ.",
            "言語を変更するにはVelmoratixを再起動する必要があります。"},
        {AppLanguage::zhHans, "Cần mở lại Velmoratix để đổi ngôn ngữ.",
            "重新启动 Velmoratix 以更改语言。"},
        {AppLanguage::en, "Tắt", "Off"},
        {AppLanguage::ja, "Tắt", "オフ"},
        {AppLanguage::zhHant, "Tắt", "關閉"},
        {AppLanguage::de, "%@: công cụ này chưa có.",
            "%@: Dieses Werkzeug ist noch nicht verfügbar."},
        {AppLanguage::ja, "%@: công cụ này chưa có.", "%@: このツールはまだ使えません。"},
        {AppLanguage::en, "Ai đang nói?", "Who is speaking?"},
        {AppLanguage::de, "Ai đang nói?", "Wer spricht?"},
        {AppLanguage::fr, "Ai đang nói?", "Qui parle\u00a0?"},
        {AppLanguage::ja, "Ai đang nói?", "誰が話していますか？"},
        {AppLanguage::ru, "Ai đang nói?", "Кто говорит?"},
        {AppLanguage::pl, "Họp", "Spotkanie"},
        {AppLanguage::de, "⏹ Kết thúc ghi cuộc họp", "⏹ Meeting-Aufnahme beenden"},
        {AppLanguage::ptBR, "Đang tải mô hình nhận dạng %@… %@%",
            "Baixando o modelo de fala de %@… %@%"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TextTables(r.language).lookup(r.key), r.text)
            << r.language.rawValue().toStdString() << ": " << r.key;
}

TEST(TextTables, GermanSetsItsEllipsisApartByANoBreakSpace)
{
    // "Einstellungen …", "(Chrome, Slack, PDF …)": the ellipsis stands for words left out, and
    // never starts a line of its own.
    const TextTable table = tableOf(AppLanguage::de);
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        for (qsizetype at = it.value().indexOf(u'…'); at >= 0;
             at = it.value().indexOf(u'…', at + 1))
            EXPECT_TRUE(at > 0 && it.value().at(at - 1) == QChar(0x00A0))
                << it.value().toStdString();
    }
}

TEST(TextTables, ThaiSetsWhatIsFilledInApartFromItsOwnWords)
{
    // Thai writes no spaces between its words, but a name set into a sentence (a language,
    // a time) stands apart: "แปลสดเป็น Tiếng Việt", never "แปลสดเป็นTiếng Việt".
    const TextTable table = tableOf(AppLanguage::th);
    const auto thai = [](const QString& text, qsizetype at) {
        return at >= 0 && at < text.size() && text.at(at).script() == QChar::Script_Thai;
    };
    int looked = 0;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const QString& text = it.value();
        for (qsizetype at = text.indexOf(QStringLiteral("%@")); at >= 0;
             at = text.indexOf(QStringLiteral("%@"), at + 2)) {
            EXPECT_FALSE(thai(text, at - 1) || thai(text, at + 2))
                << it.key().toStdString() << " → " << text.toStdString();
            ++looked;
        }
    }
    EXPECT_GT(looked, 20);
}
