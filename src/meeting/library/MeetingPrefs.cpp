#include "meeting/library/MeetingPrefs.h"

#include "meeting/library/MeetingApp.h"
#include "platform/ServiceSlot.h"

#include <QRegularExpression>

namespace
{

constexpr bool kUseMic = true;
constexpr bool kUseSystem = true;
constexpr bool kTranslateLive = false;
constexpr bool kEchoCancel = true;

// Spaces and tabs only: a line break other than the separator stays part of its term.
const QRegularExpression kEdgeBlanks(QStringLiteral("^[ \t]+|[ \t]+$"));

} // namespace

MeetingPrefs::MeetingPrefs(std::unique_ptr<QSettings> database, const QString& defaultLocale,
    RunningNames runningNames, QObject* parent)
    : QObject(parent)
    , d_(std::move(database))
    , runningNames_(std::move(runningNames))
{
    useMic_ = readBool("meeting.useMic", kUseMic);
    useSystem_ = readBool("meeting.useSystem", kUseSystem);
    meLang_ = readString("meeting.meLang", defaultLocale);
    themLang_ = readString("meeting.themLang", defaultLocale);
    sourceApp_ = readString("meeting.sourceApp", QString());
    translateLive_ = readBool("meeting.translate", kTranslateLive);
    echoCancel_ = readBool("meeting.echoCancel", kEchoCancel);
    vocabulary_ = readString("meeting.vocabulary", QString());
    llmEndpoint_ = readString("meeting.llmEndpoint", QString());
    llmModel_ = readString("meeting.llmModel", QString());
}

bool MeetingPrefs::langChosen(MeetingChannel channel) const
{
    return d_->contains(channel == MeetingChannel::me ? "meeting.meLang" : "meeting.themLang");
}

MeetingPrefs& MeetingPrefs::shared()
{
    return ServiceSlot<MeetingPrefs>::get("MeetingPrefs");
}

bool MeetingPrefs::readBool(const char* key, bool fallback) const
{
    const QVariant v = d_->value(key);
    return v.isValid() ? v.toBool() : fallback;
}

QString MeetingPrefs::readString(const char* key, const QString& fallback) const
{
    const QVariant v = d_->value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

void MeetingPrefs::write(const char* key, const QVariant& value)
{
    d_->setValue(key, value);
    d_->sync();
}

#define VX_SETTER(Setter, field, Type, key)                                                        \
    void MeetingPrefs::Setter(Type v)                                                              \
    {                                                                                              \
        field##_ = v;                                                                              \
        emit field##Changed(field##_);                                                             \
        write(key, QVariant::fromValue(field##_));                                                 \
    }

VX_SETTER(setUseMic, useMic, bool, "meeting.useMic")
VX_SETTER(setUseSystem, useSystem, bool, "meeting.useSystem")
VX_SETTER(setMeLang, meLang, const QString&, "meeting.meLang")
VX_SETTER(setThemLang, themLang, const QString&, "meeting.themLang")
VX_SETTER(setSourceApp, sourceApp, const QString&, "meeting.sourceApp")
// The stored key is shorter than the field's name.
VX_SETTER(setTranslateLive, translateLive, bool, "meeting.translate")
VX_SETTER(setEchoCancel, echoCancel, bool, "meeting.echoCancel")
VX_SETTER(setVocabulary, vocabulary, const QString&, "meeting.vocabulary")
VX_SETTER(setLlmEndpoint, llmEndpoint, const QString&, "meeting.llmEndpoint")
VX_SETTER(setLlmModel, llmModel, const QString&, "meeting.llmModel")

#undef VX_SETTER

QStringList MeetingPrefs::vocabularyList() const
{
    QStringList terms;
    for (const QString& piece : vocabulary_.split(QRegularExpression(QStringLiteral("[,;\n]")))) {
        const QString term = QString(piece).remove(kEdgeBlanks);
        if (!term.isEmpty())
            terms.append(term);
    }
    return terms;
}

void MeetingPrefs::refreshSourceApp()
{
    const QList<MeetingApp> running = MeetingApp::running(runningNames_());
    for (const MeetingApp& app : running) {
        if (!sourceApp_.isEmpty() && app.id() == sourceApp_)
            return;
    }
    QString chosen;
    for (const MeetingApp& app : running) {
        if (app.isDedicated()) {
            chosen = app.id();
            break;
        }
    }
    // Assigned even when unchanged, so the stored value is always the one in use.
    setSourceApp(chosen);
}
