#include "TranslatorError.h"

#include "TextLookup.h"

QString TranslatorError::localizedDescription() const
{
    if (kind == badResponse)
        return L("Không dịch được. Kiểm tra kết nối mạng rồi thử lại.");
    return platformText;
}
