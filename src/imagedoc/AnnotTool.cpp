#include "imagedoc/AnnotTool.h"

#include "core/TextLookup.h"

namespace
{

struct ToolRow {
    AnnotTool tool;
    const char* raw;
    const char* letter;
    const char* symbol;
    const char* label;
    const char* title;
    const char* hint;
};

// clang-format off
const ToolRow rows[] = {
    {AnnotTool::select, "select", "v", "cursorarrow", "Chọn, di chuyển",
     "Chọn & di chuyển (V) · ⌥ kéo để nhân bản",
     "Bấm để chọn, kéo để dời. Giữ ⌥ khi kéo để nhân bản, ⌫ để xoá."},
    {AnnotTool::crop, "crop", "c", "crop", "Cắt ảnh", "Cắt ảnh (C)",
     "Kéo khung phần muốn giữ rồi bấm Áp dụng (↩)."},
    {AnnotTool::pen, "pen", "p", "pencil.tip", "Bút vẽ", "Bút vẽ (P)", "Vẽ tay tự do."},
    {AnnotTool::highlighter, "highlighter", "h", "highlighter", "Dạ quang", "Bút dạ quang (H)",
     "Tô đậm một dòng chữ như bút dạ quang."},
    {AnnotTool::rect, "rect", "r", "rectangle", "Khung chữ nhật", "Hình chữ nhật (R)",
     "Kéo để đóng khung. Giữ ⇧ để ra hình vuông. Chọn kiểu tô nền ở thanh trên."},
    {AnnotTool::ellipse, "ellipse", "o", "circle", "Khoanh tròn", "Hình elip (O)",
     "Kéo để khoanh tròn chỗ quan trọng."},
    {AnnotTool::arrow, "arrow", "a", "arrow.up.right", "Mũi tên", "Mũi tên (A)",
     "Kéo từ chỗ bắt đầu tới chỗ cần chỉ. Có kiểu cong và hai đầu ở thanh trên."},
    {AnnotTool::line, "line", "l", "line.diagonal", "Đường thẳng", "Đường thẳng (L)",
     "Kéo để vẽ đường thẳng. Giữ ⇧ để thẳng góc 45°."},
    {AnnotTool::text, "text", "t", "textformat", "Chữ", "Chữ (T)",
     "Bấm vào ảnh rồi gõ. Có kiểu bong bóng chú thích ở thanh trên."},
    {AnnotTool::counter, "counter", "n", "1.circle", "Đánh số",
     "Đánh số (N) · kéo khi đặt để kéo ra đuôi chỉ",
     "Bấm để đặt số 1, 2, 3… Kéo khi đặt để kéo ra đuôi chỉ."},
    {AnnotTool::blur, "blur", "b", "drop.halffull", "Che / làm mờ", "Che / làm mờ (B)",
     "Kéo qua mật khẩu, email, khuôn mặt để che. Chọn pixel, mờ hoặc đen."},
    {AnnotTool::spotlight, "spotlight", "s", "flashlight.on.fill", "Đèn rọi",
     "Đèn rọi (S) · làm tối mọi thứ trừ vùng chọn",
     "Kéo quanh vùng muốn nói: mọi thứ khác tối đi."},
    {AnnotTool::magnifier, "magnifier", "m", "plus.magnifyingglass", "Kính lúp", "Kính lúp (M)",
     "Kéo từ tâm ra để phóng to một chi tiết nhỏ."},
    {AnnotTool::erase, "erase", "e", "eraser", "Tẩy vật thể",
     "Tẩy vật thể (E) · quét qua thứ thừa để xoá",
     "Kéo khung quanh thông báo, tin nhắn, con trỏ thừa: nó biến mất, nền vẫn liền."},
    {AnnotTool::picker, "picker", "i", "eyedropper", "Lấy mã màu", "Lấy mã màu (I)",
     "Bấm vào một điểm: mã màu HEX được sao chép."},
    {AnnotTool::translation, "translation", nullptr, "character.bubble", "Dịch", "Dịch", ""},
};
// clang-format on

const ToolRow& rowOf(AnnotTool tool)
{
    return rows[int(tool)];
}

} // namespace

const std::array<AnnotTool, 16>& allAnnotTools()
{
    static const std::array<AnnotTool, 16> tools = [] {
        std::array<AnnotTool, 16> all{};
        for (int i = 0; i < 16; ++i)
            all[i] = rows[i].tool;
        return all;
    }();
    return tools;
}

QString rawValue(AnnotTool tool)
{
    return QString::fromLatin1(rowOf(tool).raw);
}

std::optional<AnnotTool> annotToolFromRaw(const QString& raw)
{
    for (const ToolRow& row : rows) {
        if (raw == QLatin1String(row.raw))
            return row.tool;
    }
    return std::nullopt;
}

QString letter(AnnotTool tool)
{
    const char* key = rowOf(tool).letter;
    return key ? QString::fromLatin1(key) : QString(QChar(u'\0'));
}

QString symbol(AnnotTool tool)
{
    return QString::fromLatin1(rowOf(tool).symbol);
}

QString label(AnnotTool tool)
{
    return L(rowOf(tool).label);
}

QString title(AnnotTool tool)
{
    return L(rowOf(tool).title);
}

QString hint(AnnotTool tool)
{
    // The translation tool is never shown in the palette and has no hint to look up.
    const char* key = rowOf(tool).hint;
    if (!*key)
        return QString();
    // Window managers often take Alt-drag for moving windows, so Ctrl-drag duplicates too.
    if (tool == AnnotTool::select)
        return joinedSentences(L(key), L("Kéo với Ctrl cũng nhân bản được."));
    return L(key);
}

std::vector<ToolStyle> styleOptions(AnnotTool tool)
{
    const auto style = [](const char* symbol, const char* label) {
        return ToolStyle{QString::fromLatin1(symbol), L(label)};
    };
    switch (tool) {
    case AnnotTool::rect:
    case AnnotTool::ellipse:
        return {style("rectangle", "Viền"), style("rectangle.fill", "Tô nền mờ")};
    case AnnotTool::arrow:
        return {style("arrow.up.right", "Thẳng"), style("arrow.uturn.right", "Cong"),
            style("arrow.left.and.right", "Hai đầu")};
    case AnnotTool::text:
        return {style("textformat", "Chữ có bóng"),
            style("text.bubble.fill", "Bong bóng chú thích"), style("character", "Chữ viền trắng")};
    case AnnotTool::blur:
        return {style("square.grid.3x3.fill", "Che pixel"), style("aqi.medium", "Làm mờ"),
            style("rectangle.fill", "Che đen")};
    case AnnotTool::magnifier:
        return {style("2.circle", "Phóng 2×"), style("3.circle", "Phóng 3×")};
    default:
        return {};
    }
}
