#include "translate/PrettyJson.h"

#include <QStringView>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace
{

// A parsed value. Numbers, true, false and null keep the text they were read from.
struct JsonNode {
    enum class Kind { object, array, string, token };
    Kind kind = Kind::token;
    QString text; // the string's value, or the token's literal text
    std::vector<std::pair<QString, JsonNode>> members;
    std::vector<JsonNode> elements;
};

// Deeper documents are refused rather than risking the stack.
constexpr int kMaxDepth = 512;

class JsonReader
{
public:
    explicit JsonReader(QStringView text)
        : text_(text)
    {
    }

    std::optional<JsonNode> document()
    {
        if (pos_ < text_.size() && text_[pos_] == QChar(0xFEFF))
            ++pos_;
        skipSpace();
        if (pos_ >= text_.size() || (text_[pos_] != u'{' && text_[pos_] != u'['))
            return std::nullopt;
        std::optional<JsonNode> root = value(0);
        skipSpace();
        if (!root || pos_ != text_.size())
            return std::nullopt;
        return root;
    }

private:
    void skipSpace()
    {
        while (pos_ < text_.size()
            && (text_[pos_] == u' ' || text_[pos_] == u'\t' || text_[pos_] == u'\n'
                || text_[pos_] == u'\r'))
            ++pos_;
    }

    bool take(char16_t c)
    {
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    std::optional<JsonNode> value(int depth)
    {
        if (depth > kMaxDepth)
            return std::nullopt;
        skipSpace();
        if (pos_ >= text_.size())
            return std::nullopt;
        const char16_t c = text_[pos_].unicode();
        if (c == u'{')
            return object(depth);
        if (c == u'[')
            return array(depth);
        if (c == u'"') {
            std::optional<QString> s = string();
            if (!s)
                return std::nullopt;
            return JsonNode{JsonNode::Kind::string, std::move(*s), {}, {}};
        }
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            return number();
        for (const char* word : {"true", "false", "null"}) {
            if (text_.sliced(pos_).startsWith(QLatin1StringView(word))) {
                pos_ += qsizetype(strlen(word));
                return JsonNode{JsonNode::Kind::token, QString::fromLatin1(word), {}, {}};
            }
        }
        return std::nullopt;
    }

    std::optional<JsonNode> object(int depth)
    {
        ++pos_;
        JsonNode node{JsonNode::Kind::object, {}, {}, {}};
        if (take(u'}'))
            return node;
        do {
            skipSpace();
            std::optional<QString> key = string();
            if (!key || !take(u':'))
                return std::nullopt;
            std::optional<JsonNode> member = value(depth + 1);
            if (!member)
                return std::nullopt;
            node.members.emplace_back(std::move(*key), std::move(*member));
        } while (take(u','));
        if (!take(u'}'))
            return std::nullopt;
        // Keys in order; of a key given twice the last value counts, as readers agree.
        std::stable_sort(node.members.begin(), node.members.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<QString, JsonNode>> unique;
        for (auto& member : node.members) {
            if (!unique.empty() && unique.back().first == member.first)
                unique.back() = std::move(member);
            else
                unique.push_back(std::move(member));
        }
        node.members = std::move(unique);
        return node;
    }

    std::optional<JsonNode> array(int depth)
    {
        ++pos_;
        JsonNode node{JsonNode::Kind::array, {}, {}, {}};
        if (take(u']'))
            return node;
        do {
            std::optional<JsonNode> element = value(depth + 1);
            if (!element)
                return std::nullopt;
            node.elements.push_back(std::move(*element));
        } while (take(u','));
        if (!take(u']'))
            return std::nullopt;
        return node;
    }

    bool digits()
    {
        const qsizetype start = pos_;
        while (pos_ < text_.size() && text_[pos_] >= u'0' && text_[pos_] <= u'9')
            ++pos_;
        return pos_ > start;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, kept as written.
    std::optional<JsonNode> number()
    {
        const qsizetype start = pos_;
        if (text_[pos_] == u'-')
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] == u'0')
            ++pos_;
        else if (!digits())
            return std::nullopt;
        if (pos_ < text_.size() && text_[pos_] == u'.') {
            ++pos_;
            if (!digits())
                return std::nullopt;
        }
        if (pos_ < text_.size() && (text_[pos_] == u'e' || text_[pos_] == u'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == u'+' || text_[pos_] == u'-'))
                ++pos_;
            if (!digits())
                return std::nullopt;
        }
        return JsonNode{
            JsonNode::Kind::token, text_.sliced(start, pos_ - start).toString(), {}, {}};
    }

    std::optional<char16_t> hex4()
    {
        if (pos_ + 4 > text_.size())
            return std::nullopt;
        char16_t v = 0;
        for (qsizetype end = pos_ + 4; pos_ < end; ++pos_) {
            const char16_t c = text_[pos_].unicode();
            const int digit = c >= u'0' && c <= u'9' ? c - u'0'
                : c >= u'a' && c <= u'f'             ? c - u'a' + 10
                : c >= u'A' && c <= u'F'             ? c - u'A' + 10
                                                     : -1;
            if (digit < 0)
                return std::nullopt;
            v = char16_t(v * 16 + digit);
        }
        return v;
    }

    std::optional<QString> string()
    {
        if (pos_ >= text_.size() || text_[pos_] != u'"')
            return std::nullopt;
        ++pos_;
        QString out;
        while (pos_ < text_.size()) {
            const char16_t c = text_[pos_++].unicode();
            if (c == u'"')
                return out;
            if (c < 0x20)
                return std::nullopt; // control characters must be escaped
            if (c != u'\\') {
                out += QChar(c);
                continue;
            }
            if (pos_ >= text_.size())
                return std::nullopt;
            const char16_t e = text_[pos_++].unicode();
            switch (e) {
            case u'"':
            case u'\\':
            case u'/':
                out += QChar(e);
                break;
            case u'b':
                out += u'\b';
                break;
            case u'f':
                out += u'\f';
                break;
            case u'n':
                out += u'\n';
                break;
            case u'r':
                out += u'\r';
                break;
            case u't':
                out += u'\t';
                break;
            case u'u': {
                const std::optional<char16_t> unit = hex4();
                if (!unit)
                    return std::nullopt;
                if (QChar::isLowSurrogate(*unit))
                    return std::nullopt;
                if (QChar::isHighSurrogate(*unit)) {
                    // Half a pair cannot be written as UTF-8: such a text has no result.
                    if (!text_.sliced(pos_).startsWith(u"\\u"))
                        return std::nullopt;
                    pos_ += 2;
                    const std::optional<char16_t> low = hex4();
                    if (!low || !QChar::isLowSurrogate(*low))
                        return std::nullopt;
                    out += QChar(*unit);
                    out += QChar(*low);
                } else {
                    out += QChar(*unit);
                }
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    QStringView text_;
    qsizetype pos_ = 0;
};

void writeString(QString& out, const QString& s)
{
    out += u'"';
    for (QChar c : s) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\b':
            out += QStringLiteral("\\b");
            break;
        case u'\f':
            out += QStringLiteral("\\f");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c; // slashes and non-ASCII stay as they are
        }
    }
    out += u'"';
}

void write(QString& out, const JsonNode& node, int depth)
{
    const QString indent(2 * (depth + 1), u' ');
    const QString closingIndent(2 * depth, u' ');
    switch (node.kind) {
    case JsonNode::Kind::object:
        if (node.members.empty()) {
            out += QStringLiteral("{}");
            return;
        }
        out += QStringLiteral("{\n");
        for (size_t i = 0; i < node.members.size(); ++i) {
            out += indent;
            writeString(out, node.members[i].first);
            out += QStringLiteral(" : ");
            write(out, node.members[i].second, depth + 1);
            out += i + 1 < node.members.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        out += closingIndent + u'}';
        return;
    case JsonNode::Kind::array:
        if (node.elements.empty()) {
            out += QStringLiteral("[]");
            return;
        }
        out += QStringLiteral("[\n");
        for (size_t i = 0; i < node.elements.size(); ++i) {
            out += indent;
            write(out, node.elements[i], depth + 1);
            out += i + 1 < node.elements.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        out += closingIndent + u']';
        return;
    case JsonNode::Kind::string:
        writeString(out, node.text);
        return;
    case JsonNode::Kind::token:
        out += node.text;
        return;
    }
}

} // namespace

std::optional<QString> prettyJson(const QString& text)
{
    const std::optional<JsonNode> root = JsonReader(text).document();
    if (!root)
        return std::nullopt;
    QString out;
    write(out, *root, 0);
    return out;
}
