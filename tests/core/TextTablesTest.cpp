// Checks every built-in interface text table against the list of keys.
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
    EXPECT_EQ(keys().late.size(), 185); // the late texts and the AT-SPI restart hint
    EXPECT_TRUE(asSet(keys().base).intersect(asSet(keys().late)).isEmpty());
}

TEST_P(EveryTable, HoldsEveryKeyWithItsPlaceholdersAndLookupUsesIt)
{
    const AppLanguage language = GetParam();
    const TextTable table = tableOf(language);
    const QSet<QString> expected = asSet(keys().base).unite(asSet(keys().late));
    const QList<QString> tableKeys = table.keys();
    EXPECT_EQ(asSet(tableKeys), expected) << language.rawValue().toStdString();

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
