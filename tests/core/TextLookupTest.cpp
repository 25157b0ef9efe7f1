#include "core/TextLookup.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace
{

// A small set of pieces standing in for the built-in tables.
TextTable loadPiece(const QString& name)
{
    if (name == "en")
        return {{"Ngôn ngữ giao diện", "App language"}, {"Tắt", "Off"},
            {"%@ đang dùng cho \"%@\"", "%@ is already used for \"%@\""}};
    if (name == "en-late")
        return {{"Ai đang nói?", "Who is speaking?"}, {"Tắt", "Late duplicate"}};
    if (name == "ja")
        return {{"Ngôn ngữ giao diện", "表示言語"}, {"Tắt", "オフ"}};
    return {};
}

} // namespace

TEST(AppLanguage, RawValuesAreExact)
{
    EXPECT_EQ(AppLanguage::allCases().size(), 17u);
    EXPECT_EQ(AppLanguage::fromRawValue("pt-BR"), AppLanguage::ptBR);
    EXPECT_EQ(AppLanguage::fromRawValue("zh-Hant"), AppLanguage::zhHant);
    EXPECT_FALSE(AppLanguage::fromRawValue("PT-BR"));
    EXPECT_FALSE(AppLanguage::fromRawValue("pt"));
    for (AppLanguage l : AppLanguage::allCases())
        EXPECT_EQ(AppLanguage::fromRawValue(l.rawValue()), l);
}

TEST(AppLanguage, FromLocaleIdentifier)
{
    struct Case {
        const char* identifier;
        std::optional<AppLanguage> expected;
    };
    const Case cases[] = {
        {"zh-HK", AppLanguage::zhHant},
        {"zh-Hans-HK", AppLanguage::zhHans},
        {"zh-Hant", AppLanguage::zhHant},
        {"zh", AppLanguage::zhHans},
        {"zh_TW", AppLanguage::zhHant},
        {"pt-PT", AppLanguage::ptBR},
        {"in-ID", AppLanguage::id},
        {"en-GB", AppLanguage::en},
        {"de_DE.UTF-8", AppLanguage::de},
        {"uk", std::nullopt},
        {"", std::nullopt},
        {"C", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppLanguage::fromLocaleIdentifier(c.identifier), c.expected) << c.identifier;
}

TEST(AppLanguage, ChoiceFromSettingThenPreferredLanguages)
{
    EXPECT_EQ(AppLanguage::choose(QString("pt-BR"), {"fr"}), AppLanguage::ptBR);
    EXPECT_EQ(AppLanguage::choose(QString("PT-BR"), {"fr"}), AppLanguage::fr);
    EXPECT_EQ(AppLanguage::choose(QString("pt"), {"uk", "fr"}), AppLanguage::fr);
    EXPECT_EQ(AppLanguage::choose(QVariant(), {"uk"}), AppLanguage::en);
    EXPECT_EQ(AppLanguage::choose(QStringList{"ja"}, {"ko"}), AppLanguage::ko);
}

TEST(TextLookup, FallbackChain)
{
    TextTables ja(AppLanguage::ja, loadPiece);
    EXPECT_EQ(ja.lookup("Tắt"), "オフ");
    EXPECT_EQ(ja.lookup("Ai đang nói?"), "Who is speaking?"); // late text: English
    EXPECT_EQ(ja.lookup("Không có ở đâu"), "Không có ở đâu"); // no table: the key

    TextTables vi(AppLanguage::vi, loadPiece);
    EXPECT_EQ(vi.lookup("Tắt"), "Tắt");
    EXPECT_EQ(vi.lookup("Ai đang nói?"), "Ai đang nói?");

    TextTables fr(AppLanguage::fr, loadPiece); // no French piece here: all English
    EXPECT_EQ(fr.lookup("Ngôn ngữ giao diện"), "App language");
}

TEST(TextLookup, AWordWithTwoSensesHasTwoKeysThatVietnameseShowsAlike)
{
    const auto pieces = [](const QString& name) -> TextTable {
        if (name == "ru")
            return {{"Kết thúc", "Завершить"}, {"Kết thúc|thời điểm", "Конец"}};
        if (name == "en")
            return {{"Kết thúc", "End"}};
        return {};
    };
    TextTables ru(AppLanguage::ru, pieces);
    EXPECT_EQ(ru.lookup("Kết thúc"), "Завершить");
    EXPECT_EQ(ru.lookup("Kết thúc|thời điểm"), "Конец");
    TextTables vi(AppLanguage::vi, pieces);
    EXPECT_EQ(vi.lookup("Kết thúc|thời điểm"), "Kết thúc");
    // Missing everywhere, the sense is still not shown.
    TextTables en(AppLanguage::en, pieces);
    EXPECT_EQ(en.lookup("Kết thúc|thời điểm"), "Kết thúc");
}

TEST(TextLookup, SentencesJoinWithASpaceUnlessTheFirstEndsFullWidth)
{
    struct Case {
        const char* first;
        const char* second;
        const char* joined;
    };
    const Case cases[] = {
        {"Click to select.", "Ctrl-drag duplicates.", "Click to select. Ctrl-drag duplicates."},
        {"クリックで選択。", "Ctrl を押しながら…", "クリックで選択。Ctrl を押しながら…"},
        {"按一下以選擇！", "按住 Ctrl", "按一下以選擇！按住 Ctrl"},
        {"", "Alone", "Alone"},
        {"Alone", "", "Alone"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joinedSentences(QString::fromUtf8(c.first), QString::fromUtf8(c.second)),
            QString::fromUtf8(c.joined))
            << c.first;
}

TEST(TextLookup, EarlierPieceWins)
{
    TextTables en(AppLanguage::en, loadPiece);
    EXPECT_EQ(en.lookup("Tắt"), "Off");
    EXPECT_EQ(en.lookup("Ai đang nói?"), "Who is speaking?");
}

TEST(TextLookup, PlaceholdersFillInOrder)
{
    struct Case {
        const char* text;
        QStringList args;
        const char* expected;
    };
    const Case cases[] = {
        {"%@ đang dùng cho \"%@\"", {"⌥D", "Mở ô dịch nhanh"},
            "⌥D đang dùng cho \"Mở ô dịch nhanh\""},
        {"%@ / %@", {"a"}, "a / %@"}, // fewer arguments: the rest stay
        {"%@", {"a", "b"}, "a"}, // more arguments: extras dropped
        {"%@ %@", {"x%@", "y"}, "xy %@"}, // each search starts at the beginning
        {"50% %d %@", {"ok"}, "50% %d ok"}, // other percent signs untouched
        {"no placeholder", {"a"}, "no placeholder"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(substitutePlaceholders(c.text, c.args), c.expected) << c.text;
}

TEST(TextLookup, ArgumentsOfAnyType)
{
    // The test process runs in English; with no text table entry the key is used.
    EXPECT_EQ(L("%@/%@/%@/%@", 42, 2.5, QString("s"), "c"), "42/2.5/s/c");
    EXPECT_EQ(L("%@ %@", -7LL, true), "-7 true");
}
