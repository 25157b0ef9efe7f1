#include "translate/TranslatorError.h"

#include "core/TextLookup.h"

QString TranslatorError::localizedDescription() const
{
    if (kind == badResponse)
        return L("Không dịch được. Kiểm tra kết nối mạng rồi thử lại.");
    return platformText;
}
