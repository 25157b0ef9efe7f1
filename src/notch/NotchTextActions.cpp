#include "notch/NotchTextActions.h"

#include "clipboard/Pasteboard.h"
#include "notch/NotchModel.h"
#include "translate/TranslateViewModel.h"

#include <QClipboard>
#include <QMimeData>

namespace NotchTextActions
{

void readPasteboardText(Pasteboard& pasteboard, QObject* context, TextRead done)
{
    pasteboard.read(
        &Pasteboard::nextTextFormat, context, [done = std::move(done)](const QMimeData* data) {
            if (!data || !data->hasText()) {
                done(std::nullopt);
                return;
            }
            QString text = data->text();
            done(text.isEmpty() ? std::nullopt : std::optional<QString>(std::move(text)));
        });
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
