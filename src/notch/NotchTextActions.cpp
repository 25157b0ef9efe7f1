#include "notch/NotchTextActions.h"

#include "clipboard/Pasteboard.h"
#include "notch/NotchModel.h"
#include "translate/TranslateViewModel.h"

#include <QClipboard>
#include <QMimeData>

namespace NotchTextActions
{

std::optional<QString> pasteboardText(const Pasteboard& pasteboard)
{
    const QMimeData* data = pasteboard.clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return std::nullopt;
    QString text = data->text();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void copyPlainText(Pasteboard& pasteboard, const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    pasteboard.write(data);
}

void openInTranslateTab(NotchModel& model, const QString& text)
{
    model.setTab(NotchTab::translate);
    model.translateVM()->setText(text);
}

QString appendedOnNewLine(const QString& text, const QString& addition)
{
    if (text.isEmpty() || text.endsWith(u'\n'))
        return text + addition;
    return text + u'\n' + addition;
}

} // namespace NotchTextActions
