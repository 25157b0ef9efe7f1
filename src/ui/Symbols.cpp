#include "ui/Symbols.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPen>

namespace
{

const QString kFamily = QStringLiteral("Material Icons");

// Design name → glyph of the icon font (its own name after the comment).
const QHash<QString, Symbols::Glyph>& table()
{
    static const QHash<QString, Symbols::Glyph> glyphs = {
        {QStringLiteral("arrow.counterclockwise"), {0xe042, false}}, // replay
        {QStringLiteral("arrow.down"), {0xe5db, false}}, // arrow_downward
        {QStringLiteral("arrow.left.arrow.right"), {0xe8d4, false}}, // swap_horiz
        {QStringLiteral("arrow.left.and.right"), {0xea18, false}}, // sync_alt
        {QStringLiteral("arrow.left.to.line"), {0xe5dc, false}}, // first_page
        {QStringLiteral("arrow.right"), {0xe5c8, false}}, // arrow_forward
        {QStringLiteral("arrow.right.to.line"), {0xe5dd, false}}, // last_page
        {QStringLiteral("arrow.triangle.2.circlepath"), {0xe627, false}}, // sync
        {QStringLiteral("arrow.up.right"), {0xf1e1, false}}, // north_east
        {QStringLiteral("arrow.uturn.backward"), {0xe166, false}}, // undo
        {QStringLiteral("arrow.uturn.forward"), {0xe15a, false}}, // redo
        {QStringLiteral("arrow.uturn.right"), {0xe15a, false}}, // redo
        {QStringLiteral("aqi.medium"), {0xe3a5, false}}, // blur_on
        {QStringLiteral("backward.end.fill"), {0xe045, false}}, // skip_previous
        {QStringLiteral("camera.viewfinder"), {0xe412, false}}, // photo_camera
        {QStringLiteral("character"), {0xe264, false}}, // title
        {QStringLiteral("character.bubble"), {0xe8e2, false}}, // translate
        {QStringLiteral("character.bubble.fill"), {0xe927, false}}, // g_translate
        {QStringLiteral("checkmark"), {0xe5ca, false}}, // check
        {QStringLiteral("checkmark.circle.fill"), {0xe86c, false}}, // check_circle
        {QStringLiteral("checkmark.seal.fill"), {0xef76, false}}, // verified
        {QStringLiteral("chevron.down"), {0xe5cf, false}}, // expand_more
        {QStringLiteral("chevron.right"), {0xe5cc, false}}, // chevron_right
        {QStringLiteral("chevron.up"), {0xe5ce, false}}, // expand_less
        {QStringLiteral("chevron.up.chevron.down"), {0xe5d7, false}}, // unfold_more
        {QStringLiteral("circle"), {0xe836, false}}, // radio_button_unchecked
        {QStringLiteral("crop"), {0xe3be, false}}, // crop
        {QStringLiteral("cursorarrow"), {0xe569, false}}, // near_me
        {QStringLiteral("doc"), {0xe873, false}}, // description
        {QStringLiteral("doc.on.clipboard"), {0xe14f, false}}, // content_paste
        {QStringLiteral("doc.on.doc"), {0xe14d, false}}, // content_copy
        {QStringLiteral("drop.halffull"), {0xe91c, false}}, // opacity
        {QStringLiteral("ellipsis"), {0xe5d3, false}}, // more_horiz
        {QStringLiteral("eraser"), {0xe664, false}}, // auto_fix_normal
        {QStringLiteral("exclamationmark.triangle.fill"), {0xe002, false}}, // warning
        {QStringLiteral("eye.slash"), {0xe8f5, false}}, // visibility_off
        {QStringLiteral("eyedropper"), {0xe3b8, false}}, // colorize
        {QStringLiteral("film"), {0xe02c, false}}, // movie
        {QStringLiteral("folder"), {0xe2c7, false}}, // folder
        {QStringLiteral("flashlight.on.fill"), {0xf00b, false}}, // flashlight_on
        {QStringLiteral("folder.badge.plus"), {0xe2cc, false}}, // create_new_folder
        {QStringLiteral("forward.end.fill"), {0xe044, false}}, // skip_next
        {QStringLiteral("gauge.with.dots.needle.67percent"), {0xe9e4, false}}, // speed
        {QStringLiteral("gearshape.fill"), {0xe8b8, false}}, // settings
        {QStringLiteral("globe"), {0xe894, false}}, // language
        {QStringLiteral("gobackward.5"), {0xe05b, false}}, // replay_5
        {QStringLiteral("goforward.5"), {0xe058, false}}, // forward_5
        {QStringLiteral("hand.raised.fill"), {0xe925, false}}, // pan_tool
        {QStringLiteral("highlighter"), {0xe22b, false}}, // border_color
        {QStringLiteral("line.diagonal"), {0xf108, false}}, // horizontal_rule
        {QStringLiteral("link"), {0xe157, false}}, // link
        {QStringLiteral("macwindow"), {0xe30c, false}}, // desktop_windows
        {QStringLiteral("magnifyingglass"), {0xe8b6, false}}, // search
        {QStringLiteral("mic"), {0xe029, false}}, // mic
        {QStringLiteral("mic.slash"), {0xe02b, false}}, // mic_off
        {QStringLiteral("minus"), {0xe15b, false}}, // remove
        {QStringLiteral("minus.circle"), {0xe15d, false}}, // remove_circle_outline
        {QStringLiteral("minus.magnifyingglass"), {0xe900, false}}, // zoom_out
        {QStringLiteral("music.note"), {0xe405, false}}, // music_note
        {QStringLiteral("music.note.list"), {0xe03d, false}}, // queue_music
        {QStringLiteral("note.text"), {0xf1fc, false}}, // sticky_note_2
        {QStringLiteral("note.text.badge.plus"), {0xe89c, false}}, // note_add
        {QStringLiteral("paintpalette"), {0xe40a, false}}, // palette
        {QStringLiteral("pause.fill"), {0xe034, false}}, // pause
        {QStringLiteral("pencil"), {0xe3c9, false}}, // edit
        {QStringLiteral("pencil.tip"), {0xe3c9, false}}, // edit
        {QStringLiteral("person.crop.rectangle"), {0xe851, false}}, // account_box
        {QStringLiteral("photo"), {0xe3f4, false}}, // image
        {QStringLiteral("pin"), {0xf10d, false}}, // push_pin
        {QStringLiteral("pin.fill"), {0xf10d, false}}, // push_pin
        {QStringLiteral("pin.slash"), {0xf10d, true}}, // push_pin
        {QStringLiteral("pin.slash.fill"), {0xf10d, true}}, // push_pin
        {QStringLiteral("play.circle.fill"), {0xe1c4, false}}, // play_circle
        {QStringLiteral("play.fill"), {0xe037, false}}, // play_arrow
        {QStringLiteral("plus"), {0xe145, false}}, // add
        {QStringLiteral("plus.magnifyingglass"), {0xe8ff, false}}, // zoom_in
        {QStringLiteral("plus.viewfinder"), {0xe146, false}}, // add_box
        {QStringLiteral("record.circle"), {0xe837, false}}, // radio_button_checked
        {QStringLiteral("rectangle"), {0xe835, false}}, // check_box_outline_blank
        {QStringLiteral("rectangle.dashed"), {0xe3c2, false}}, // crop_free
        {QStringLiteral("rectangle.fill"), {0xeb54, false}}, // rectangle
        {QStringLiteral("rectangle.inset.filled"), {0xea10, false}}, // fit_screen
        {QStringLiteral("rectangle.inset.filled.badge.record"), {0xe0e2, false}}, // screen_share
        {QStringLiteral("rectangle.topthird.inset.filled"), {0xe069, false}}, // web_asset
        {QStringLiteral("scope"), {0xe3dc, false}}, // filter_center_focus
        {QStringLiteral("scissors"), {0xe14e, false}}, // content_cut
        {QStringLiteral("sidebar.right"), {0xf114, false}}, // view_sidebar
        {QStringLiteral("slider.horizontal.3"), {0xe429, false}}, // tune
        {QStringLiteral("sparkles"), {0xe65f, false}}, // auto_awesome
        {QStringLiteral("speaker.slash"), {0xe04f, false}}, // volume_off
        {QStringLiteral("speaker.slash.fill"), {0xe04f, false}}, // volume_off
        {QStringLiteral("speaker.wave.2"), {0xe050, false}}, // volume_up
        {QStringLiteral("speaker.wave.2.fill"), {0xe050, false}}, // volume_up
        {QStringLiteral("square.and.arrow.down"), {0xe171, false}}, // save_alt
        {QStringLiteral("square.and.arrow.up"), {0xe6b8, false}}, // ios_share
        {QStringLiteral("square.and.arrow.up.circle.fill"), {0xe6b8, false}}, // ios_share
        {QStringLiteral("square.and.pencil"), {0xe745, false}}, // edit_note
        {QStringLiteral("square.grid.3x3.fill"), {0xe3ec, false}}, // grid_on
        {QStringLiteral("star"), {0xe83a, false}}, // star_border
        {QStringLiteral("star.fill"), {0xe838, false}}, // star
        {QStringLiteral("stop.circle.fill"), {0xef71, false}}, // stop_circle
        {QStringLiteral("text.alignleft"), {0xe236, false}}, // format_align_left
        {QStringLiteral("text.bubble.fill"), {0xe0b7, false}}, // chat
        {QStringLiteral("text.cursor"), {0xe262, false}}, // text_fields
        {QStringLiteral("text.viewfinder"), {0xe5fa, false}}, // document_scanner
        {QStringLiteral("textformat"), {0xe165, false}}, // text_format
        {QStringLiteral("timer"), {0xe425, false}}, // timer
        {QStringLiteral("translate"), {0xe8e2, false}}, // translate
        {QStringLiteral("trash"), {0xe872, false}}, // delete
        {QStringLiteral("trash.fill"), {0xe872, false}}, // delete
        {QStringLiteral("waveform"), {0xe1b8, false}}, // graphic_eq
        {QStringLiteral("waveform.badge.mic"), {0xe31d, false}}, // keyboard_voice
        {QStringLiteral("wand.and.stars"), {0xe663, false}}, // auto_fix_high
        {QStringLiteral("wifi.exclamationmark"), {0xf063, false}}, // signal_wifi_bad
        {QStringLiteral("xmark"), {0xe5cd, false}}, // close
        {QStringLiteral("xmark.circle.fill"), {0xe5c9, false}}, // cancel
        {QStringLiteral("1.circle"), {0xe400, false}}, // looks_one
        {QStringLiteral("2.circle"), {0xe401, false}}, // looks_two
        {QStringLiteral("3.circle"), {0xe3fb, false}}, // looks_3
    };
    return glyphs;
}

bool loadFont()
{
    if (QFontDatabase::families().contains(kFamily))
        return true;
    return QFontDatabase::addApplicationFont(Symbols::fontPath()) >= 0;
}

} // namespace

QString Symbols::fontPath()
{
    return QStringLiteral(
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
}

bool Symbols::fontAvailable()
{
    static const bool loaded = loadFont();
    return loaded;
}

QFont Symbols::font(qreal size)
{
    fontAvailable();
    QFont f(kFamily);
    // The icon font draws its glyphs inside a square em with some margin; a little
    // larger than the text size gives a symbol of the intended height.
    f.setPixelSize(qMax(1, qRound(size * 1.25)));
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

std::optional<Symbols::Glyph> Symbols::glyph(const QString& symbol)
{
    const auto& glyphs = table();
    if (auto it = glyphs.constFind(symbol); it != glyphs.cend())
        return *it;
    return std::nullopt;
}

QStringList Symbols::names()
{
    QStringList all = table().keys();
    all.sort();
    return all;
}

void Symbols::draw(
    QPainter& painter, const QRectF& rect, const QString& symbol, qreal size, const QColor& color)
{
    const auto g = glyph(symbol);
    if (!g || !fontAvailable())
        return;
    painter.save();
    painter.setFont(font(size));
    painter.setPen(color);
    const char32_t code = g->codePoint;
    painter.drawText(rect, Qt::AlignCenter, QString::fromUcs4(&code, 1));
    if (g->slashed) {
        const qreal half = size * 0.55;
        const QPointF c = rect.center();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color, qMax(1.0, size / 8), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(c + QPointF(-half, -half), c + QPointF(half, half));
    }
    painter.restore();
}
