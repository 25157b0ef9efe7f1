#include "meeting/library/MeetingMinutes.h"

#include "core/TextCharacters.h"
#include "core/TextLookup.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace MeetingMinutes
{

namespace
{
const QString kTranscriptMark = QStringLiteral("Transcript:\n");

// The fixed request around the transcript; `tail` replaces what follows "Transcript:".
QString promptHead(const QString& languageName)
{
    return QStringLiteral("You are writing the minutes of a meeting from its transcript. "
                          "Write in ")
        + languageName
        + QStringLiteral(
            ". Be factual and concise; never invent anything that is not in the transcript.\n"
            "Reply in exactly this format:\n"
            "OVERVIEW: two or three sentences about what the meeting was about and its "
            "outcome\n"
            "KEY POINTS:\n"
            "- main point\n"
            "DECISIONS:\n"
            "- decision (write \"- none\" if there were none)\n"
            "ACTION ITEMS:\n"
            "- who: what, with the deadline only if one was said (write \"- none\" if there "
            "were none)\n"
            "\n"
            "Transcript:\n");
}
} // namespace

QString transcriptText(const Meeting& meeting, std::optional<int> limit)
{
    QStringList lines;
    for (const MeetingTurn& turn : meeting.turns) {
        if (turn.text.isEmpty())
            continue;
        const std::optional<MeetingSpeaker> speaker = meeting.speaker(turn.speakerID);
        lines << u'[' + formatDuration(turn.start) + QStringLiteral("] ")
                + (speaker ? speaker->name : QStringLiteral("?")) + QStringLiteral(": ")
                + turn.text;
    }
    const QString text = lines.join(u'\n');
    return limit ? TextCharacters::first(text, *limit) : text;
}

QString languageName(AppLanguage language)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale
        = icu::Locale::forLanguageTag(language.rawValue().toStdString(), status);
    if (U_FAILURE(status) || locale.isBogus())
        return QStringLiteral("English");
    icu::UnicodeString name;
    locale.getDisplayName(icu::Locale::getEnglish(), name);
    std::string utf8;
    name.toUTF8String(utf8);
    const QString result = QString::fromStdString(utf8);
    // ICU hands back the code itself for a language it cannot name.
    if (result.isEmpty() || result.compare(language.rawValue(), Qt::CaseInsensitive) == 0)
        return QStringLiteral("English");
    return result;
}

QString instructions(const QString& languageName)
{
    return QStringLiteral("You write clear, accurate meeting minutes. Write in ") + languageName
        + QStringLiteral(". Never invent facts.");
}

QString minutesPrompt(const Meeting& meeting, const QString& languageName)
{
    return promptHead(languageName) + transcriptText(meeting);
}

QString minutesPrompt(const Meeting& meeting)
{
    return minutesPrompt(meeting, languageName(AppLanguage::current()));
}

QString singleChunkPrompt(const QString& chunk, const QString& languageName)
{
    QString prompt = promptHead(languageName);
    prompt.replace(kTranscriptMark, kTranscriptMark + chunk);
    return prompt;
}

QString notesMinutesPrompt(const QString& joinedNotes, const QString& languageName)
{
    QString prompt = promptHead(languageName);
    prompt.replace(kTranscriptMark, QStringLiteral("Notes from the meeting:\n") + joinedNotes);
    return prompt;
}

QString notesPrompt(const QString& chunk)
{
    return QStringLiteral("Write detailed notes (facts, numbers, names, decisions, tasks with "
                          "owners) of this part of a meeting transcript:\n\n")
        + chunk;
}

QStringList chunks(const QString& transcript)
{
    QStringList list;
    QString chunk;
    int chunkLength = 0;
    for (const QString& line : transcript.split(u'\n', Qt::SkipEmptyParts)) {
        const int lineLength = TextCharacters::count(line);
        if (chunkLength > 0 && chunkLength + lineLength >= kChunkThreshold) {
            list << chunk;
            chunk.clear();
            chunkLength = 0;
        }
        const bool cut = lineLength > kLineCap;
        chunk += (cut ? TextCharacters::first(line, kLineCap) : line) + u'\n';
        chunkLength += (cut ? kLineCap : lineLength) + 1;
    }
    if (chunkLength > 0)
        list << chunk;
    return list;
}

QString joinNotes(const QStringList& notes)
{
    return TextCharacters::first(notes.join(QStringLiteral("\n\n")), kNotesCap);
}

} // namespace MeetingMinutes

QString MinutesAvailability::message() const
{
    switch (state) {
    case State::available:
        return {};
    case State::checking:
        return L("Đang kiểm tra mô hình trên máy…");
    case State::notConfigured:
        return L("Chưa cấu hình mô hình ngôn ngữ trên máy.");
    case State::invalidEndpoint:
        return L("Địa chỉ mô hình trên máy phải bắt đầu bằng http:// hoặc https://.");
    case State::notReachable:
        return L("Không kết nối được mô hình trên máy tại %@.", endpoint);
    }
    return {};
}

QString MinutesError::message() const
{
    switch (code) {
    case Code::nothingToSummarize:
        return L("Biên bản chưa có nội dung để tóm tắt.");
    case Code::notConfigured:
        return MinutesAvailability{MinutesAvailability::State::notConfigured, detail}.message();
    case Code::invalidEndpoint:
        return MinutesAvailability{MinutesAvailability::State::invalidEndpoint, detail}.message();
    case Code::notReachable:
        return MinutesAvailability{MinutesAvailability::State::notReachable, detail}.message();
    case Code::timedOut:
        return L("Mô hình trên máy không trả lời kịp.");
    case Code::httpStatus:
        return L("Mô hình trên máy báo lỗi HTTP %@.", httpStatus);
    case Code::badReply:
        return L("Không đọc được câu trả lời của mô hình trên máy.");
    case Code::redirectRefused:
        return L("Mô hình trên máy chuyển yêu cầu sang địa chỉ khác; yêu cầu đã bị chặn.");
    case Code::cancelled:
        return L("Đã dừng viết biên bản.");
    case Code::connectionReset:
        return L("Mô hình trên máy đóng kết nối mà không trả lời.");
    case Code::brokenOff:
        return L("Mô hình trên máy ngắt câu trả lời giữa chừng.");
    }
    return {};
}
