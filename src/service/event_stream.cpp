#include "service/event_stream.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QString>

namespace tavlen {

namespace {

using uchar8 = unsigned char;

// Length of the white space (tab or a Unicode space separator) that starts at
// p, or 0. The separators above U+007F are matched on their UTF-8 bytes.
int spaceAt(const uchar8* p, const uchar8* end) {
    const auto n = end - p;
    if (n >= 1 && (p[0] == ' ' || p[0] == '\t')) return 1;
    if (n >= 2 && p[0] == 0xC2 && p[1] == 0xA0) return 2;  // U+00A0
    if (n >= 3) {
        if (p[0] == 0xE1 && p[1] == 0x9A && p[2] == 0x80) return 3;            // U+1680
        if (p[0] == 0xE2 && p[1] == 0x80 && (p[2] <= 0x8A || p[2] == 0xAF)) {  // U+2000..200A, U+202F
            return p[2] >= 0x80 ? 3 : 0;
        }
        if (p[0] == 0xE2 && p[1] == 0x81 && p[2] == 0x9F) return 3;  // U+205F
        if (p[0] == 0xE3 && p[1] == 0x80 && p[2] == 0x80) return 3;  // U+3000
    }
    return 0;
}

// Length of the white space that ends just before end, or 0.
int spaceBefore(const uchar8* begin, const uchar8* end) {
    for (int len = 1; len <= 3; ++len) {
        if (end - begin >= len && spaceAt(end - len, end) == len) return len;
    }
    return 0;
}

bool isAscii(const uchar8* p, const uchar8* end) {
    // Eight bytes at a time: the common payload is plain ASCII JSON.
    while (end - p >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL) return false;
        p += 8;
    }
    while (p < end) {
        if (*p++ & 0x80) return false;
    }
    return true;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(const uchar8* p, const uchar8* end) {
    while (p < end) {
        const uchar8 c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int len;
        uchar8 lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (end - p < len) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int i = 2; i < len; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        }
        p += len;
    }
    return true;
}

}  // namespace

bool EventStream::isValidUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const uchar8*>(bytes.data());
    return isAscii(p, p + bytes.size()) || validUtf8(p, p + bytes.size());
}

namespace {
// Past this an unfinished line grows by the reader's own rule.
constexpr qsizetype kLongLine = 64 << 10;
}  // namespace

void EventStream::keep(const char* from, const char* to) {
    if (discarding_) return;
    const qsizetype n = to - from;
    if (Q_UNLIKELY(pending_.size() >= kLongLine)) makeRoom(n);
    pending_.append(from, n);
    // As soon as the line shows it is not a data line it is dropped, so a
    // long comment or field line costs no memory.
    if (pending_.size() >= 5 && std::memcmp(pending_.constData(), "data:", 5) != 0) {
        discarding_ = true;
        pending_.resize(0);
    }
}

std::optional<QByteArrayView> EventStream::dataPayload(QByteArrayView line, QByteArray& storage) {
    if (line.size() < 5 || std::memcmp(line.data(), "data:", 5) != 0) return std::nullopt;
    auto begin = reinterpret_cast<const uchar8*>(line.data()) + 5;
    auto end = reinterpret_cast<const uchar8*>(line.data()) + line.size();
    while (begin < end) {
        const int n = spaceAt(begin, end);
        if (n == 0) break;
        begin += n;
    }
    while (begin < end) {
        const int n = spaceBefore(begin, end);
        if (n == 0) break;
        end -= n;
    }
    if (begin == end || *begin != '{') return std::nullopt;  // only an object can pass

    QByteArrayView payload(reinterpret_cast<const char*>(begin), end - begin);
    if (!isAscii(begin, end) && !validUtf8(begin, end)) {
        // Bad bytes become U+FFFD rather than costing the whole event.
        storage = QString::fromUtf8(payload).toUtf8();
        payload = QByteArrayView(storage);
    }
    if (!JsonScan::isObject(payload)) return std::nullopt;
    return payload;
}

std::optional<QJsonObject> EventStream::dataObject(QByteArrayView line) {
    QByteArray storage;
    const auto payload = dataPayload(line, storage);
    if (!payload) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(payload->data(), payload->size()), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

// ---- JsonScan ----

namespace {

constexpr int maxDepth = 1024;

const char* skipSpace(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    return p;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Past the string that starts at p (on its quote), or null. `escaped` tells
// whether it held a backslash.
const char* skipString(const char* p, const char* end, bool* escaped = nullptr) {
    ++p;
    bool any = false;
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') {
            if (escaped) *escaped = any;
            return p + 1;
        }
        if (c < 0x20) return nullptr;
        if (c == '\\') {
            any = true;
            if (++p == end) return nullptr;
            switch (*p) {
                case '"':
                case '\\':
                case '/':
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't':
                    ++p;
                    break;
                case 'u':
                    if (end - p < 5 || !isHex(p[1]) || !isHex(p[2]) || !isHex(p[3]) || !isHex(p[4])) return nullptr;
                    p += 5;
                    break;
                default:
                    return nullptr;
            }
            continue;
        }
        ++p;
    }
    return nullptr;
}

const char* skipNumberGrammar(const char* p, const char* end) {
    if (p < end && *p == '-') ++p;
    if (p == end) return nullptr;
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (p < end && *p >= '0' && *p <= '9') ++p;
    } else {
        return nullptr;
    }
    if (p < end && *p == '.') {
        const char* digits = ++p;
        while (p < end && *p >= '0' && *p <= '9') ++p;
        if (p == digits) return nullptr;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        const char* digits = p;
        while (p < end && *p >= '0' && *p <= '9') ++p;
        if (p == digits) return nullptr;
    }
    return p;
}

// Past the number that starts at p, or null. The grammar alone is not enough:
// Qt's reader refuses a number that overflows or underflows a double, and
// the in-place check must refuse the same texts, or one event would give
// text in one stream and nothing in another.
const char* skipNumber(const char* p, const char* end) {
    const char* start = p;
    const char* stop = skipNumberGrammar(p, end);
    if (!stop) return nullptr;
    // The common case, a short integer, is exact and needs no conversion.
    const qsizetype len = stop - start;
    bool plainInt = len <= 18;
    for (const char* q = start; plainInt && q < stop; ++q) plainInt = (*q >= '0' && *q <= '9') || *q == '-';
    if (plainInt) return stop;
    bool ok = false;
    QByteArray::fromRawData(start, len).toDouble(&ok);
    return ok ? stop : nullptr;
}

const char* skipWord(const char* p, const char* end, const char* word, size_t n) {
    return static_cast<size_t>(end - p) >= n && std::memcmp(p, word, n) == 0 ? p + n : nullptr;
}

const char* skipValue(const char* p, const char* end, int depth);

const char* skipObject(const char* p, const char* end, int depth) {
    if (depth > maxDepth) return nullptr;
    p = skipSpace(p + 1, end);
    if (p < end && *p == '}') return p + 1;
    while (p < end) {
        if (*p != '"' || !(p = skipString(p, end))) return nullptr;
        p = skipSpace(p, end);
        if (p == end || *p != ':') return nullptr;
        p = skipSpace(p + 1, end);
        if (!(p = skipValue(p, end, depth + 1))) return nullptr;
        p = skipSpace(p, end);
        if (p == end) return nullptr;
        if (*p == '}') return p + 1;
        if (*p != ',') return nullptr;
        p = skipSpace(p + 1, end);
    }
    return nullptr;
}

const char* skipArray(const char* p, const char* end, int depth) {
    if (depth > maxDepth) return nullptr;
    p = skipSpace(p + 1, end);
    if (p < end && *p == ']') return p + 1;
    while (p < end) {
        if (!(p = skipValue(p, end, depth + 1))) return nullptr;
        p = skipSpace(p, end);
        if (p == end) return nullptr;
        if (*p == ']') return p + 1;
        if (*p != ',') return nullptr;
        p = skipSpace(p + 1, end);
    }
    return nullptr;
}

const char* skipValue(const char* p, const char* end, int depth) {
    if (p == end) return nullptr;
    switch (*p) {
        case '{':
            return skipObject(p, end, depth);
        case '[':
            return skipArray(p, end, depth);
        case '"':
            return skipString(p, end);
        case 't':
            return skipWord(p, end, "true", 4);
        case 'f':
            return skipWord(p, end, "false", 5);
        case 'n':
            return skipWord(p, end, "null", 4);
        default:
            return skipNumber(p, end);
    }
}

// The text of a string span (quotes included), escapes decoded.
QString decode(const char* p, const char* end) {
    ++p;
    --end;
    QString out;
    out.reserve(end - p);
    const char* run = p;
    while (p < end) {
        if (*p != '\\') {
            ++p;
            continue;
        }
        out += QString::fromUtf8(run, p - run);
        ++p;
        switch (*p) {
            case 'b':
                out += QChar(0x08);
                break;
            case 'f':
                out += QChar(0x0C);
                break;
            case 'n':
                out += QChar(0x0A);
                break;
            case 'r':
                out += QChar(0x0D);
                break;
            case 't':
                out += QChar(0x09);
                break;
            case 'u':
                out += QChar(static_cast<char16_t>(QByteArray(p + 1, 4).toUShort(nullptr, 16)));
                p += 4;
                break;
            default:
                out += QChar::fromLatin1(*p);
                break;  // " \ /
        }
        run = ++p;
    }
    out += QString::fromUtf8(run, p - run);
    return out;
}

}  // namespace

bool JsonScan::isObject(QByteArrayView text) {
    const char* p = skipSpace(text.data(), text.data() + text.size());
    const char* end = text.data() + text.size();
    if (p == end || *p != '{') return false;
    p = skipObject(p, end, 1);
    return p && skipSpace(p, end) == end;
}

std::optional<QByteArrayView> JsonScan::member(QByteArrayView object, QLatin1StringView key) {
    const char* end = object.data() + object.size();
    const char* p = skipSpace(object.data(), end);
    if (p == end || *p != '{') return std::nullopt;
    std::optional<QByteArrayView> found;
    p = skipSpace(p + 1, end);
    while (p < end && *p == '"') {
        bool escaped = false;
        const char* keyEnd = skipString(p, end, &escaped);
        if (!keyEnd) return std::nullopt;
        const bool match = escaped ? decode(p, keyEnd) == key
                                   : (keyEnd - p - 2 == key.size() && std::memcmp(p + 1, key.data(), key.size()) == 0);
        p = skipSpace(keyEnd, end);
        if (p == end || *p != ':') return std::nullopt;
        p = skipSpace(p + 1, end);
        const char* valueEnd = skipValue(p, end, 1);
        if (!valueEnd) return std::nullopt;
        if (match) found = QByteArrayView(p, valueEnd - p);  // the last one wins, as in a parsed object
        p = skipSpace(valueEnd, end);
        if (p < end && *p == ',') p = skipSpace(p + 1, end);
    }
    return found;
}

bool JsonScan::isString(QByteArrayView value, QLatin1StringView text) {
    if (value.size() < 2 || value.front() != '"') return false;
    if (value.indexOf('\\') < 0) {
        return value.size() - 2 == text.size() && std::memcmp(value.data() + 1, text.data(), text.size()) == 0;
    }
    return decode(value.data(), value.data() + value.size()) == text;
}

std::optional<QString> JsonScan::string(QByteArrayView value) {
    if (value.size() < 2 || value.front() != '"') return std::nullopt;
    return decode(value.data(), value.data() + value.size());
}

void EventStream::makeRoom(qsizetype n) {
    // Qt's own growth of a large array costs about twice what it holds: a
    // line that grows chunk by chunk up to the body's bound would cost twice
    // the bound. Growing by half as much again costs what it holds.
    if (pending_.capacity() - pending_.size() < n) pending_.reserve(pending_.size() + n + pending_.size() / 2);
}

}  // namespace tavlen
