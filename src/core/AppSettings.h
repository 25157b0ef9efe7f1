#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// How a finished mouse selection in another program is answered.
enum class TriggerMode { icon, instant, hotkey };

namespace TriggerModes
{
const QList<TriggerMode>& allCases();
QString rawValue(TriggerMode mode);
// Only the three raw texts exactly.
std::optional<TriggerMode> fromRawValue(const QString& raw);
// The localised menu title; the hotkey title shows the current translate combo.
QString title(TriggerMode mode);
} // namespace TriggerModes

// One entry of a translation-language picker.
struct Language {
    QString code;
    QString name;
    QString flag;

    bool operator==(const Language&) const = default;

    static const QList<Language>& all();
    static QString nameFor(const QString& code);
    static QString flagFor(const QString& code);
};

// The language translations are made into when the user has not chosen one: the
// first preferred language that is not English and that the translator offers.
QString defaultTargetLanguage(const QStringList& preferredLanguages);

// The user's preferences. Defaults live here and are never written; each setter
// announces the change and then writes its own key at once.
class AppSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool selectionTranslateEnabled READ selectionTranslateEnabled WRITE
            setSelectionTranslateEnabled NOTIFY selectionTranslateEnabledChanged)
    Q_PROPERTY(bool shiftTapTranslate READ shiftTapTranslate WRITE setShiftTapTranslate NOTIFY
            shiftTapTranslateChanged)
    Q_PROPERTY(QString targetLang READ targetLang WRITE setTargetLang NOTIFY targetLangChanged)
    Q_PROPERTY(
        QString secondaryLang READ secondaryLang WRITE setSecondaryLang NOTIFY secondaryLangChanged)
    Q_PROPERTY(
        TriggerMode triggerMode READ triggerMode WRITE setTriggerMode NOTIFY triggerModeChanged)
    Q_PROPERTY(int historyLimit READ historyLimit WRITE setHistoryLimit NOTIFY historyLimitChanged)
    Q_PROPERTY(bool ignoreConcealed READ ignoreConcealed WRITE setIgnoreConcealed NOTIFY
            ignoreConcealedChanged)
    Q_PROPERTY(
        bool showCopyToast READ showCopyToast WRITE setShowCopyToast NOTIFY showCopyToastChanged)
    Q_PROPERTY(bool autoSpeak READ autoSpeak WRITE setAutoSpeak NOTIFY autoSpeakChanged)
    Q_PROPERTY(bool hoverToOpenNotch READ hoverToOpenNotch WRITE setHoverToOpenNotch NOTIFY
            hoverToOpenNotchChanged)
    Q_PROPERTY(bool ocrImages READ ocrImages WRITE setOcrImages NOTIFY ocrImagesChanged)
    Q_PROPERTY(QStringList excludedBundleIDs READ excludedBundleIDs WRITE setExcludedBundleIDs
            NOTIFY excludedBundleIDsChanged)
    Q_PROPERTY(bool onboarded READ onboarded WRITE setOnboarded NOTIFY onboardedChanged)

public:
    // Tests pass their own database and preferred languages.
    AppSettings(std::unique_ptr<QSettings> database, const QStringList& preferredLanguages,
        QObject* parent = nullptr);
    static AppSettings& shared();

    // The user's settings file ($XDG_CONFIG_HOME/Velmoratix/Velmoratix.conf).
    static std::unique_ptr<QSettings> openDatabase();
    // $XDG_DATA_HOME/Velmoratix, created with mode 0700 on every call.
    static QString appSupportDirectory();

    QSettings& database() { return *d_; }

    bool selectionTranslateEnabled() const { return selectionTranslateEnabled_; }
    bool shiftTapTranslate() const { return shiftTapTranslate_; }
    QString targetLang() const { return targetLang_; }
    QString secondaryLang() const { return secondaryLang_; }
    TriggerMode triggerMode() const { return triggerMode_; }
    // The default when the stored value is no usable limit.
    int historyLimit() const { return historyLimit_; }
    // True while historyLimit() stands in for a stored value that could not be used,
    // until the limit is set: clips must not be dropped on such a guess.
    bool historyLimitGuessed() const { return historyLimitGuessed_; }
    bool ignoreConcealed() const { return ignoreConcealed_; }
    bool showCopyToast() const { return showCopyToast_; }
    bool autoSpeak() const { return autoSpeak_; }
    bool hoverToOpenNotch() const { return hoverToOpenNotch_; }
    bool ocrImages() const { return ocrImages_; }
    QStringList excludedBundleIDs() const { return excludedBundleIDs_; }
    bool onboarded() const { return onboarded_; }

    void setSelectionTranslateEnabled(bool v);
    void setShiftTapTranslate(bool v);
    void setTargetLang(const QString& v);
    void setSecondaryLang(const QString& v);
    void setTriggerMode(TriggerMode v);
    void setHistoryLimit(int v);
    void setIgnoreConcealed(bool v);
    void setShowCopyToast(bool v);
    void setAutoSpeak(bool v);
    void setHoverToOpenNotch(bool v);
    void setOcrImages(bool v);
    void setExcludedBundleIDs(const QStringList& v);
    void setOnboarded(bool v);

signals:
    // Fires for every field change, after the field's own signal.
    void changed();
    void selectionTranslateEnabledChanged(bool);
    void shiftTapTranslateChanged(bool);
    void targetLangChanged(const QString&);
    void secondaryLangChanged(const QString&);
    void triggerModeChanged(TriggerMode);
    void historyLimitChanged(int);
    void ignoreConcealedChanged(bool);
    void showCopyToastChanged(bool);
    void autoSpeakChanged(bool);
    void hoverToOpenNotchChanged(bool);
    void ocrImagesChanged(bool);
    void excludedBundleIDsChanged(const QStringList&);
    void onboardedChanged(bool);

private:
    // A stored list of text; anything else is an empty list.
    static QStringList textList(const QVariant& stored);
    bool readBool(const char* key, bool fallback) const;
    // Stores `value`, or removes the key when it is the setting's fixed default: such a
    // default is never written, so a later default of the program's own applies. A setting
    // whose default the session gives has no fixed one and is always written.
    void write(const char* key, const QVariant& value, const std::optional<QVariant>& fixedDefault);

    std::unique_ptr<QSettings> d_;
    bool selectionTranslateEnabled_;
    bool shiftTapTranslate_;
    QString targetLang_;
    QString secondaryLang_;
    TriggerMode triggerMode_;
    int historyLimit_;
    bool historyLimitGuessed_ = false;
    bool ignoreConcealed_;
    bool showCopyToast_;
    bool autoSpeak_;
    bool hoverToOpenNotch_;
    bool ocrImages_;
    QStringList excludedBundleIDs_;
    bool onboarded_;
};
