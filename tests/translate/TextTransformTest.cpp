#include "translate/TextTransform.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace
{

const TextTransform& transform(const QString& id)
{
    for (const TextTransform& t : TextTransform::all()) {
        if (t.id == id)
            return t;
    }
    throw std::runtime_error("no transform " + id.toStdString());
}

TEST(TextTransform, CatalogueOrderAndTitles)
{
    // The test process runs in English.
    const std::pair<const char*, const char*> expected[] = {
        {"upper", "UPPERCASE"},
        {"lower", "lowercase"},
        {"title", "Title Case"},
        {"sentence", "Sentence case"},
        {"ws", "Normalize spaces"},
        {"join", "Remove line breaks"},
        {"sort", "Sort lines"},
        {"dedupe", "Remove duplicate lines"},
        {"nodiacritics", "Remove Vietnamese accents"},
        {"slug", "slug-url"},
        {"camel", "camelCase"},
        {"snake", "snake_case"},
        {"json", "Format JSON"},
        {"b64e", "Base64 encode"},
        {"b64d", "Base64 decode"},
        {"urle", "URL encode"},
        {"urld", "URL decode"},
        {"md5", "MD5 hash"},
        {"sha256", "SHA-256 hash"},
    };
    const auto& all = TextTransform::all();
    ASSERT_EQ(all.size(), std::size(expected));
    for (qsizetype i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, expected[i].first);
        EXPECT_EQ(all[i].title, QString::fromUtf8(expected[i].second));
    }
}

TEST(TextTransform, Conversions)
{
    struct Case {
        const char* id;
        QString input;
        std::optional<QString> output;
    };
    const Case cases[] = {
        {"upper", "straße ǆ ﬁ", "STRASSE Ǆ FI"},
        {"lower", "ÀBC Đ", "àbc đ"},
        // A capital sigma lowers to the final form at a word's end only.
        {"lower", "ΟΔΟΣ ΣΑΣ Σ", "οδος σας σ"},
        {"lower", "İ", "i\u0307"},
        {"title", "hELLO wORLD\tfoo\nbar", "Hello World\tFoo\nBar"},
        {"title", "DİYARBAKIR", "Di\u0307yarbakir"},
        {"title", "ǆemal ǄEMAL", "ǅemal ǅemal"},
        {"title", "ΟΔΟΣ ΣΑΣ", "Οδος Σας"},
        {"title", "ﬁsh straße", "Fish Straße"},
        // Words are split at whitespace only, and their very first character is the one.
        {"title", "(hello wORLD-FOO", "(hello World-foo"},
        {"sentence", "hELLO wORLD. bYE", "Hello world. bye"},
        {"sentence", " hELLO", " hello"},
        {"sentence", "", ""},
        {"sentence", "ΟΔΟΣ ΚΑΙ ǆEMAL", "Οδος και ǆemal"},
        {"ws", "  a   b\t c  \n\n  d  ", "a b c\n\nd"},
        {"ws", "x\u00a0y  z", "x\u00a0y z"}, // only spaces and tabs separate
        {"join", "a\n  b  \n\n c", "a b c"},
        {"join", "a\r\nb", "a b"},
        {"sort", "item10\nitem2\nItem1", "Item1\nitem2\nitem10"},
        {"sort", "b\r\na", "\na\nb"}, // CR LF leaves an empty line between
        {"dedupe", "a\nb\na\nA", "a\nb\nA"},
        {"dedupe", "\nx\n\ny", "\nx\ny"},
        {"nodiacritics", "Đường phố", "Duong pho"},
        {"nodiacritics", "Crème Brûlée ÅNGSTRÖM", "Creme Brulee ANGSTROM"},
        {"nodiacritics", "한국어 日本", "한국어 日本"},
        {"slug", "Tiếng Việt – Đẹp!", "tieng-viet-dep"},
        {"slug", "!!!", ""},
        {"slug", "Über 100% naïve", "uber-100-naive"},
        {"slug", "Straße Größe Maß", "strasse-grosse-mass"},
        {"slug", "İstanbul ΣΟΦΟΣ", "istanbul-σοφοσ"},
        {"camel", "hello world-foo", "helloWorldFoo"},
        {"camel", "XML http REQUEST", "xmlHttpRequest"},
        {"camel", "!!!", "!!!"},
        {"camel", "tiếng việt", "tiếngViệt"},
        {"camel", "ΟΔΟΣ ǆemal", "οδοςǅemal"},
        {"snake", "Hello World", "hello_world"},
        {"snake", "Đẹp quá-2", "đẹp_quá_2"},
        {"snake", "!!!", ""},
        {"b64e", "Xin chào", "WGluIGNow6Bv"},
        {"b64e", "", ""},
        {"b64d", "  WGluIGNow6Bv\n", "Xin chào"},
        {"b64d", "QUI=", "AB"},
        {"b64d", "QUI", std::nullopt}, // padding missing
        {"b64d", "QU JD", std::nullopt}, // space inside
        {"b64d", "QUJD\nQUJD", std::nullopt}, // line break inside
        {"b64d", "Q!JD", std::nullopt},
        {"b64d", "/w==", std::nullopt}, // 0xFF is not UTF-8
        {"urle", "a b&c=d/é%?", "a%20b&c=d/%C3%A9%25?"},
        {"urle", "x#y[z]\"", "x%23y%5Bz%5D%22"},
        {"urld", "a%20b%2Bc+d%C3%A9", "a b+c+dé"},
        {"urld", "%zz", std::nullopt},
        {"urld", "abc%", std::nullopt},
        {"urld", "%4", std::nullopt},
        {"urld", "%FF", std::nullopt},
        {"md5", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"sha256", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"sha256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"json", "42", std::nullopt},
        {"json", "{\"a\": ", std::nullopt},
        {"json", "", std::nullopt},
        {"json", "[]", "[]"},
        {"json", "{\"b\":1,\"a\":{\"d\":[true,null,\"x/y\"],\"c\":1.5}}",
            "{\n"
            "  \"a\" : {\n"
            "    \"c\" : 1.5,\n"
            "    \"d\" : [\n"
            "      true,\n"
            "      null,\n"
            "      \"x/y\"\n"
            "    ]\n"
            "  },\n"
            "  \"b\" : 1\n"
            "}"},
        {"json", "[\"q\\\"\\\\\\n\\u0001é\", 9007199254740993, -0.25, {}]",
            "[\n  \"q\\\"\\\\\\n\\u0001é\",\n  9007199254740993,\n  -0.25,\n  {}\n]"},
        // Numbers come out as they were written, whatever a double would make of them.
        {"json",
            R"({"s": "a\/b\u00e9\ud83d\ude00\u0041\u2028", "nz": -0.0, "n": [[], {}, [1,)"
            R"( {"b": null, "a": false}]], "f": 2.0, "e2": -2.5e-3, "e": 1E+400,)"
            R"( "dec": 0.10000000000000000000001, "big": 12345678901234567890123,)"
            R"( "neg": -98765432109876543210, "a": 1, "a": 2})",
            "{\n"
            "  \"a\" : 2,\n"
            "  \"big\" : 12345678901234567890123,\n"
            "  \"dec\" : 0.10000000000000000000001,\n"
            "  \"e\" : 1E+400,\n"
            "  \"e2\" : -2.5e-3,\n"
            "  \"f\" : 2.0,\n"
            "  \"n\" : [\n"
            "    [],\n"
            "    {},\n"
            "    [\n"
            "      1,\n"
            "      {\n"
            "        \"a\" : false,\n"
            "        \"b\" : null\n"
            "      }\n"
            "    ]\n"
            "  ],\n"
            "  \"neg\" : -98765432109876543210,\n"
            "  \"nz\" : -0.0,\n"
            "  \"s\" : \"a/bé😀A\u2028\"\n"
            "}"},
        {"json", "\n [ 0 , -0 , 0e0 , 1.5E-7 ]\t", "[\n  0,\n  -0,\n  0e0,\n  1.5E-7\n]"},
    };
    for (const Case& c : cases) {
        const auto got = transform(c.id).apply(c.input);
        EXPECT_EQ(got, c.output) << c.id << " on \"" << c.input.toStdString() << "\" gave \""
                                 << got.value_or("<nothing>").toStdString() << '"';
    }
}

TEST(TextTransform, JsonThatIsNotADocumentGivesNothing)
{
    const char* const invalid[] = {
        "\"text\"",
        "null",
        "[01]",
        "[1.]",
        "[.5]",
        "[+1]",
        "[1e]",
        "[-]",
        "[1,]",
        "{\"a\":1,}",
        "[] []",
        "[tru]",
        "[NaN]",
        "{a:1}",
        "{\"a\" 1}",
        "[\"a\tb\"]",
        "[\"\\x\"]",
        "[\"\\u12\"]",
        "[\"\\ud800\"]",
        "[\"\\udc00\"]",
        "[\"\\ud800\\u0041\"]",
        "[\"open]",
        "[",
    };
    for (const char* text : invalid)
        EXPECT_EQ(transform("json").apply(QString::fromUtf8(text)), std::nullopt) << text;

    // Nesting as deep as a document sensibly goes is written; a bomb of brackets is refused
    // instead of exhausting the stack.
    EXPECT_TRUE(transform("json").apply(QString(500, u'[') + QString(500, u']')));
    EXPECT_EQ(transform("json").apply(QString(100000, u'[') + QString(100000, u']')), std::nullopt);
}

TEST(TextTransform, EncodingsRoundTrip)
{
    const QString text = "Tiếng Việt & 日本語 + emoji 😀 / ?=%";
    EXPECT_EQ(transform("b64d").apply(*transform("b64e").apply(text)), text);
    EXPECT_EQ(transform("urld").apply(*transform("urle").apply(text)), text);
}

} // namespace
