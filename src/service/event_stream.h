#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>
#include <cstring>
#include <optional>

namespace tavlen {

// Reads JSON text in place, without building a document: a strict check of
// the grammar, and the members of an object as raw spans. It serves the hot
// path of the answer streams, where most events need two or three members.
struct JsonScan {
    // Whether the text is exactly one JSON object (white space around allowed).
    static bool isObject(QByteArrayView text);
    // The raw text of the member's value in an object that `isObject` accepted
    // (the last one when the key repeats), or none.
    static std::optional<QByteArrayView> member(QByteArrayView object, QLatin1StringView key);
    // Whether a raw value is the JSON string `text` (escapes decoded).
    static bool isString(QByteArrayView value, QLatin1StringView text);
    // A raw value read as a string, or none when it is not one.
    static std::optional<QString> string(QByteArrayView value);
};

// Reads a server-sent event body as it arrives: bytes in, one JSON object out
// for every "data:" line whose payload is a JSON object.
//
// Lines end at LF, CR or CRLF, and a chunk may end anywhere: between a CR and
// its LF, inside a UTF-8 sequence, inside a line of any length. Lines that lie
// wholly inside one chunk are read in place; only the unfinished tail of a
// chunk is kept, so the cost is linear in the length of the body. Lines that
// are not data lines are dropped as soon as their first five bytes show it,
// without being kept.
//
// A payload with invalid UTF-8 is read with the bad bytes replaced by U+FFFD;
// a payload that is not JSON, or not an object, is skipped.
class EventStream {
public:
    // Feeds the next bytes of the body. `sink` is called with each object, in
    // order, as `bool sink(const QJsonObject&)`; returning false stops the
    // reader for good (the stream has finished), and later bytes are ignored.
    template <class Sink>
    void feed(QByteArrayView bytes, Sink&& sink);

    // The body has ended: a last line without a line end is read too.
    template <class Sink>
    void finish(Sink&& sink);

    bool stopped() const { return stopped_; }

    // Like `feed`, but hands on the payload of each data line that holds a
    // JSON object, unparsed: `bool sink(QByteArrayView payload)`. The payload
    // is valid UTF-8 and valid JSON; it lives only during the call.
    template <class Sink>
    void feedPayloads(QByteArrayView bytes, Sink&& sink);
    template <class Sink>
    void finishPayloads(Sink&& sink);

    // The data-line rule for one whole line (without its line end): the JSON
    // object it carries, or none.
    static std::optional<QJsonObject> dataObject(QByteArrayView line);
    // The same rule, stopping short of parsing: the payload text of the
    // object. It points into `line` unless bad bytes had to be replaced, in
    // which case it is held in `storage`.
    static std::optional<QByteArrayView> dataPayload(QByteArrayView line, QByteArray& storage);

    // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF,
    // no sequence cut at the end.
    static bool isValidUtf8(QByteArrayView bytes);

private:
    template <class Sink>
    void line(QByteArrayView text, Sink& sink);
    template <class Sink>
    void scan(QByteArrayView bytes, Sink& sink);
    void keep(const char* from, const char* to);
    // Room for `n` more bytes of a long unfinished line.
    Q_NEVER_INLINE void makeRoom(qsizetype n);

    QByteArray pending_;       // the unfinished line carried over from earlier chunks
    bool afterCR_ = false;     // the previous chunk ended with a CR: a leading LF belongs to it
    bool discarding_ = false;  // the unfinished line is not a data line: drop it up to its end
    bool stopped_ = false;
};

template <class Sink>
void EventStream::line(QByteArrayView text, Sink& sink) {
    if (text.size() < 5 || std::memcmp(text.data(), "data:", 5) != 0) return;
    QByteArray storage;
    if (auto payload = dataPayload(text, storage)) {
        if (!sink(*payload)) stopped_ = true;
    }
}

template <class Sink>
void EventStream::feed(QByteArrayView bytes, Sink&& sink) {
    auto parse = [&sink](QByteArrayView payload) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(payload.data(), payload.size()));
        return !doc.isObject() || sink(static_cast<const QJsonObject&>(doc.object()));
    };
    scan(bytes, parse);
}

template <class Sink>
void EventStream::feedPayloads(QByteArrayView bytes, Sink&& sink) {
    scan(bytes, sink);
}

template <class Sink>
void EventStream::scan(QByteArrayView bytes, Sink& sink) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    if (stopped_ || p == end) return;
    if (afterCR_) {
        afterCR_ = false;
        if (*p == '\n') ++p;
    }
    // The next LF and the next CR are each found once with memchr and kept
    // until the reading passes them, so a chunk is scanned once whatever its
    // mix of line ends.
    const char* lf = p;
    const char* cr = p;
    auto next = [end](const char* from, char c) {
        const void* at = std::memchr(from, c, static_cast<size_t>(end - from));
        return at ? static_cast<const char*>(at) : end;
    };
    lf = next(p, '\n');
    cr = next(p, '\r');
    while (p < end && !stopped_) {
        if (lf < p) lf = next(p, '\n');
        if (cr < p) cr = next(p, '\r');
        const char* eol = lf < cr ? lf : cr;
        if (eol == end) {
            keep(p, end);
            return;
        }
        if (discarding_) {
            discarding_ = false;
        } else if (pending_.isEmpty()) {
            line(QByteArrayView(p, eol - p), sink);
        } else {
            pending_.append(p, eol - p);
            line(QByteArrayView(pending_), sink);
            pending_.resize(0);
        }
        if (*eol == '\r') {
            if (eol + 1 == end) {
                afterCR_ = true;
                return;
            }
            p = eol[1] == '\n' ? eol + 2 : eol + 1;
        } else {
            p = eol + 1;
        }
    }
}

template <class Sink>
void EventStream::finish(Sink&& sink) {
    auto parse = [&sink](QByteArrayView payload) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(payload.data(), payload.size()));
        return !doc.isObject() || sink(static_cast<const QJsonObject&>(doc.object()));
    };
    finishPayloads(parse);
}

template <class Sink>
void EventStream::finishPayloads(Sink&& sink) {
    if (!stopped_ && !discarding_ && !pending_.isEmpty()) line(QByteArrayView(pending_), sink);
    pending_ = QByteArray();
    discarding_ = false;
    afterCR_ = false;
}

}  // namespace tavlen
