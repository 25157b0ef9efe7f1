#pragma once

#include "meeting/library/Meeting.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The user's choices for the next meeting recording. Defaults live here and are never
// written; each setter announces the change and then writes its own key at once.
class MeetingPrefs : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool useMic READ useMic WRITE setUseMic NOTIFY useMicChanged)
    Q_PROPERTY(bool useSystem READ useSystem WRITE setUseSystem NOTIFY useSystemChanged)
    Q_PROPERTY(QString meLang READ meLang WRITE setMeLang NOTIFY meLangChanged)
    Q_PROPERTY(QString themLang READ themLang WRITE setThemLang NOTIFY themLangChanged)
    Q_PROPERTY(QString sourceApp READ sourceApp WRITE setSourceApp NOTIFY sourceAppChanged)
    Q_PROPERTY(
        bool translateLive READ translateLive WRITE setTranslateLive NOTIFY translateLiveChanged)
    Q_PROPERTY(bool echoCancel READ echoCancel WRITE setEchoCancel NOTIFY echoCancelChanged)
    Q_PROPERTY(QString vocabulary READ vocabulary WRITE setVocabulary NOTIFY vocabularyChanged)
    Q_PROPERTY(QString llmEndpoint READ llmEndpoint WRITE setLlmEndpoint NOTIFY llmEndpointChanged)
    Q_PROPERTY(QString llmModel READ llmModel WRITE setLlmModel NOTIFY llmModelChanged)

public:
    // The names of the programs running now (see runningProgramNames()).
    using RunningNames = std::function<QStringList()>;

    // `defaultLocale` is the speech language both channels start with; tests pass their
    // own database and running programs.
    MeetingPrefs(std::unique_ptr<QSettings> database, const QString& defaultLocale,
        RunningNames runningNames, QObject* parent = nullptr);
    static MeetingPrefs& shared();

    bool useMic() const { return useMic_; }
    bool useSystem() const { return useSystem_; }
    QString meLang() const { return meLang_; }
    QString themLang() const { return themLang_; }
    // Whether the channel's language is one the user chose, not the default.
    bool langChosen(MeetingChannel channel) const;
    // The id of the meeting application listened to alone; empty for all system audio.
    QString sourceApp() const { return sourceApp_; }
    bool translateLive() const { return translateLive_; }
    bool echoCancel() const { return echoCancel_; }
    QString vocabulary() const { return vocabulary_; }
    // The local language model that writes minutes: the base address of its
    // OpenAI-compatible interface ("http://127.0.0.1:8080/v1"), empty for none, and the
    // model name sent with each request.
    QString llmEndpoint() const { return llmEndpoint_; }
    QString llmModel() const { return llmModel_; }

    void setUseMic(bool v);
    void setUseSystem(bool v);
    void setMeLang(const QString& v);
    void setThemLang(const QString& v);
    void setSourceApp(const QString& v);
    void setTranslateLive(bool v);
    void setEchoCancel(bool v);
    void setVocabulary(const QString& v);
    void setLlmEndpoint(const QString& v);
    void setLlmModel(const QString& v);

    // The vocabulary's terms: split at commas, semicolons and line feeds, trimmed of
    // blanks and tabs, empty ones dropped, duplicates kept.
    QStringList vocabularyList() const;

    // Keeps the chosen application while it runs; otherwise chooses the first running
    // application that exists only for meetings, or all system audio.
    void refreshSourceApp();

signals:
    void useMicChanged(bool);
    void useSystemChanged(bool);
    void meLangChanged(const QString&);
    void themLangChanged(const QString&);
    void sourceAppChanged(const QString&);
    void translateLiveChanged(bool);
    void echoCancelChanged(bool);
    void vocabularyChanged(const QString&);
    void llmEndpointChanged(const QString&);
    void llmModelChanged(const QString&);

private:
    bool readBool(const char* key, bool fallback) const;
    QString readString(const char* key, const QString& fallback) const;
    void write(const char* key, const QVariant& value);

    std::unique_ptr<QSettings> d_;
    RunningNames runningNames_;
    bool useMic_;
    bool useSystem_;
    QString meLang_;
    QString themLang_;
    QString sourceApp_;
    bool translateLive_;
    bool echoCancel_;
    QString vocabulary_;
    QString llmEndpoint_;
    QString llmModel_;
};
