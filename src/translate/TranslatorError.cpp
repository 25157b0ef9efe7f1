#include "translate/TranslatorError.h"

#include "core/TextLookup.h"

QString TranslatorError::localizedDescription() const
{
    switch (kind) {
    case badResponse:
    case invalidJson:
        // The reader's own text ("illegal value") means nothing to a user.
        return L("Dịch vụ dịch trả về dữ liệu không đọc được. Thử lại sau.");
    case serverError:
        return L("Dịch vụ dịch đang báo lỗi (mã %@). Thử lại sau.", QString::number(status));
    case tooLarge:
        return L("Câu trả lời của dịch vụ dịch quá lớn nên đã bị bỏ qua.");
    case redirectRefused:
        return L("Dịch vụ dịch chuyển yêu cầu sang địa chỉ khác nên đã bị chặn.");
    case timedOut:
        return L("Dịch vụ dịch không trả lời kịp. Thử lại sau.");
    case network:
        break;
    }
    // The network layer's own words ("Host … not found") are English whatever the
    // interface language; they go to the log where the error is made.
    return L("Không dịch được. Kiểm tra kết nối mạng rồi thử lại.");
}
