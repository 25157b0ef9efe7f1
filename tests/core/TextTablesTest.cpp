// Checks every built-in interface text table against the list of keys.
#include "core/CountText.h"
#include "core/TextLookup.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

class EveryTable : public testing::TestWithParam<AppLanguage::Value>
{
};

} // namespace

TEST(TextTables, KeyListIsComplete)
{
    EXPECT_EQ(keys().base.size(), 603);
    EXPECT_EQ(keys().late.size(), 208); // the late texts and the AT-SPI restart hint
    EXPECT_TRUE(asSet(keys().base).intersect(asSet(keys().late)).isEmpty());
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

TEST(TextTables, VietnameseShowsTheKeys)
{
    const TextTables vi(AppLanguage::vi);
    for (const QString& key : keys().base + keys().late)
        EXPECT_EQ(vi.lookup(key), key);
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
