#include "translate/Translator.h"

#include <gtest/gtest.h>

// The developers' override may point the program at a server on this machine only.
TEST(TranslatorServiceBase, OnlyLoopbackServersReplaceTheService)
{
    const QUrl service = Translator::serviceURL();
    const struct {
        const char* override;
        QUrl base;
    } cases[] = {
        {"", service},
        {"http://127.0.0.1:8080", QUrl("http://127.0.0.1:8080")},
        {"http://localhost:9/ignored/path?q=1", QUrl("http://localhost:9")},
        {"https://[::1]:4443", QUrl("https://[::1]:4443")},
        {"https://example.com", service},
        {"http://127.0.0.1.example.com:80", service},
        {"http://10.0.0.1:80", service},
        {"http://0.0.0.0:80", service},
        {"http://user:secret@127.0.0.1:80", service},
        {"ftp://127.0.0.1:21", service},
        {"not a url", service},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Translator::serviceBase(QString::fromLatin1(c.override)), c.base) << c.override;
}
