/*
 * Serialises a QVariant tree as compact UTF-8 JSON appended to a byte array. `Walk` descends
 * through the tree and chooses the form of each value, while `Out` owns the write position and the
 * growth of the buffer. Strings take the fast path: `plainRun` finds stretches that need no escape
 * and `Out::ascii` copies them whole, leaving single units to the slower branches. The target
 * array carries spare bytes until `Out` is destroyed, so it must not be read or changed before
 * then.
 */
#include "service/json_writer.h"

#include <QJsonValue>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavlen {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The key that marks a map as a list of text pieces to be written as one string. The leading NUL
// keeps it apart from ordinary member names.
const QString& joinedKey() {
    static const QString key = QString(QChar(0)) + QStringLiteral("joined");
    return key;
}

// Writes into the text's own block, which grows by doubling. A large block
// grows in place (the allocator moves its pages rather than copying them),
// and pages past the end are not touched until written.
class Out {
public:
    // Writing starts after whatever the array already holds. The 256 extra bytes are room to write
    // into, not content.
    explicit Out(QByteArray& bytes) : bytes_(bytes) {
        const qsizetype start = bytes_.size();
        bytes_.resize(start + 256);
        p_ = bytes_.data() + start;
        end_ = bytes_.data() + bytes_.size();
    }
    // Cuts the array back to what was written; without this the unused tail would stay in the
    // text.
    ~Out() { bytes_.resize(p_ - bytes_.constData()); }
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;

    void put(char c) {
        if (p_ == end_) grow(1);
        *p_++ = c;
    }
    void put(const char* s, qsizetype size) {
        // Room is checked once for the whole piece, so the copy needs no test per byte.
        if (end_ - p_ < size) grow(size);
        memcpy(p_, s, size_t(size));
        p_ += size;
    }
    // Units known to be plain ASCII; a loop over locals, which the compiler
    // turns into wide moves.
    void ascii(const char16_t* u, qsizetype size) {
        if (end_ - p_ < size) grow(size);
        char* q = p_;
        for (qsizetype i = 0; i < size; ++i) q[i] = char(u[i]);
        p_ = q + size;
    }

private:
    // `more` is the number of bytes about to be written. Doubling keeps the number of regrowths
    // small, and the first operand covers a piece larger than that: at 250 of 256 bytes, a piece
    // of 1000 grows the block to 1250.
    void grow(qsizetype more) {
        // The position is saved as an offset because resizing may move the block, which leaves
        // `p_` and `end_` pointing into the old one.
        const qsizetype at = p_ - bytes_.constData();
        bytes_.resize(std::max(at + more, 2 * bytes_.size()));
        p_ = bytes_.data() + at;
        end_ = bytes_.data() + bytes_.size();
    }

    QByteArray& bytes_;
    char* p_ = nullptr;
    char* end_ = nullptr;
};

// Printable ASCII that needs no escape: most of any text.
inline bool plain(char16_t c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// The end of the run of plain units from `u`, eight at a time where the
// processor allows.
const char16_t* plainRun(const char16_t* u, const char16_t* end) {
#ifdef __SSE2__
    const __m128i low = _mm_set1_epi16(0x20);
    const __m128i high = _mm_set1_epi16(0x7F);
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    const __m128i zero = _mm_setzero_si128();
    while (end - u >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
        // Non-zero lanes: below 0x20, above 0x7F, a quote or a backslash.
        const __m128i bad = _mm_or_si128(_mm_or_si128(_mm_subs_epu16(low, v), _mm_subs_epu16(v, high)),
                                         _mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, backslash)));
        // The mask has one bit per byte, so 0xFFFF means that all eight units are plain. Otherwise
        // the loop below walks this block to find the exact unit that stops the run.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(bad, zero)) != 0xFFFF) break;
        u += 8;
    }
#endif
    while (u < end && plain(*u)) ++u;
    return u;
}

// Writes one value tree to an `Out`, which it holds by reference and which must outlive it. The
// methods call each other recursively, so the depth of the data is the depth of the call stack.
class Walk {
public:
    explicit Walk(Out& out) : out_(out) {}

    void string(QStringView s) {
        out_.put('"');
        stringBody(s);
        out_.put('"');
    }

    // The texts of a list as one string; elements that are not texts add
    // nothing.
    void joined(const QVariantList& pieces) {
        out_.put('"');
        for (const QVariant& piece : pieces)
            if (piece.typeId() == QMetaType::QString) stringBody(*static_cast<const QString*>(piece.constData()));
        out_.put('"');
    }

    // Writes the content without quotes, which lets `joined` put several texts between one pair.
    // Each turn of the loop copies a plain run, then handles the one unit or surrogate pair that
    // stopped it.
    void stringBody(QStringView s) {
        const char16_t* u = s.utf16();
        const char16_t* end = u + s.size();
        while (u < end) {
            const char16_t* run = u;
            u = plainRun(u, end);
            if (u > run) out_.ascii(run, u - run);
            // The run may reach the end of the text, and reading another unit would then go past
            // it.
            if (u == end) break;
            const char16_t c = *u++;
            if (c >= 0x20 && c < 0x80) {
                // Only a quote or a backslash gets here, as `plainRun` consumes the rest of this
                // range; the unit itself follows its backslash.
                if (c == '"' || c == '\\') out_.put('\\');
                out_.put(char(c));
            } else if (c < 0x20) {
                switch (c) {
                    case '\b':
                        out_.put("\\b", 2);
                        break;
                    case '\f':
                        out_.put("\\f", 2);
                        break;
                    case '\n':
                        out_.put("\\n", 2);
                        break;
                    case '\r':
                        out_.put("\\r", 2);
                        break;
                    case '\t':
                        out_.put("\\t", 2);
                        break;
                    default:
                        escape(c);
                        break;
                }
            } else if (c < 0x800) {
                // Two bytes, five bits and then six: U+00E9 becomes C3 A9.
                out_.put(char(0xC0 | (c >> 6)));
                out_.put(char(0x80 | (c & 0x3F)));
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                if (c <= 0xDBFF && u < end && *u >= 0xDC00 && *u <= 0xDFFF) {
                    // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                    // 0x1F600, written as F0 9F 98 80. The low half is consumed here, so the loop
                    // does not meet it again.
                    const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*u++) - 0xDC00);
                    out_.put(char(0xF0 | (cp >> 18)));
                    out_.put(char(0x80 | ((cp >> 12) & 0x3F)));
                    out_.put(char(0x80 | ((cp >> 6) & 0x3F)));
                    out_.put(char(0x80 | (cp & 0x3F)));
                } else {
                    // UTF-8 has no form for half a pair; the escape keeps it.
                    escape(c);
                }
            } else {
                // Three bytes, four bits and then six and six: U+20AC becomes E2 82 AC.
                out_.put(char(0xE0 | (c >> 12)));
                out_.put(char(0x80 | ((c >> 6) & 0x3F)));
                out_.put(char(0x80 | (c & 0x3F)));
            }
        }
    }

    void number(double d) {
        QByteArray text;
        // JSON has no form for NaN or infinity, so they become null. The test must come first,
        // because casting them to qint64 below would be undefined.
        if (!std::isfinite(d))
            text = "null";
        else if (d == std::trunc(d) && std::fabs(d) < 9007199254740992.0)
            text = QByteArray::number(qint64(d));  // no fraction, no exponent, as the script writes
        else
            text = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        out_.put(text.constData(), text.size());
    }

    // `converted` tells that the value already came out of Qt's JSON conversion. It is passed down
    // to members and elements, so an unknown kind inside a converted value ends as null and is not
    // converted again without end.
    void value(const QVariant& v, bool converted = false) {
        switch (v.typeId()) {
            case QMetaType::QVariantMap: {
                // The cast reads the map in place instead of copying it out of the variant; it is
                // valid because the type id was just tested. The list and string cases rely on the
                // same.
                const auto& map = *static_cast<const QVariantMap*>(v.constData());
                // All three conditions are needed: a map with a second member, or whose marked
                // member is not a list, is written as an ordinary object.
                if (map.size() == 1 && map.firstKey() == joinedKey() &&
                    map.first().typeId() == QMetaType::QVariantList) {
                    joined(*static_cast<const QVariantList*>(map.first().constData()));
                    return;
                }
                out_.put('{');
                bool first = true;
                for (auto it = map.cbegin(); it != map.cend(); ++it) {
                    // An invalid variant leaves its member out altogether, while in a list it
                    // becomes null so that later elements keep their index. Because members can be
                    // skipped, the comma depends on `first` and not on the position.
                    if (!it->isValid()) continue;
                    if (!first) out_.put(',');
                    first = false;
                    string(it.key());
                    out_.put(':');
                    value(*it, converted);
                }
                out_.put('}');
                return;
            }
            case QMetaType::QVariantList: {
                const auto& list = *static_cast<const QVariantList*>(v.constData());
                out_.put('[');
                for (qsizetype i = 0; i < list.size(); ++i) {
                    if (i > 0) out_.put(',');
                    value(list[i], converted);
                }
                out_.put(']');
                return;
            }
            case QMetaType::QString:
                string(*static_cast<const QString*>(v.constData()));
                return;
            case QMetaType::Bool:
                v.toBool() ? out_.put("true", 4) : out_.put("false", 5);
                return;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Double:
            case QMetaType::Float:
                number(v.toDouble());
                return;
            case QMetaType::UnknownType:
            case QMetaType::Nullptr:
                out_.put("null", 4);
                return;
            default:
                // Any other kind goes through Qt's own reading of it once;
                // what is still not a plain kind then is null.
                if (!converted)
                    value(QJsonValue::fromVariant(v).toVariant(), true);
                else
                    out_.put("null", 4);
        }
    }

private:
    void escape(char16_t c) {
        const char e[6] = {'\\', 'u', kHex[(c >> 12) & 0xF], kHex[(c >> 8) & 0xF], kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
        out_.put(e, 6);
    }

    Out& out_;
};

}  // namespace

// Existing content of `out` stays in front. Its final size is set when `sink` is destroyed on
// return, so callers see just the finished text.
void appendJson(QByteArray& out, const QVariant& value) {
    Out sink(out);
    Walk(sink).value(value);
}

QByteArray jsonText(const QVariant& value) {
    QByteArray out;
    appendJson(out, value);
    return out;
}

}  // namespace tavlen
