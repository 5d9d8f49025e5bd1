#pragma once
#include <QFuture>
#include <QString>
#include <QStringView>
#include <optional>

namespace tavlen {

// Parts of a text that share its characters instead of copying them.
//
// A QString holds its buffer by count; a part made here counts on the same
// buffer and points into it, so a block of an answer, or the part of it
// revealed so far, costs no copy and no memory of its own. Qt writes into a
// buffer only when its holder is alone on it: a part is copied the moment
// anyone changes it, and the whole it came from stays as it was.
//
// Such a part is not followed by a terminating zero (a part of
// `QString::fromRawData` is not either): read it by its size.
namespace SharedText {

// Characters [from, from + n) of `text`, sharing its buffer.
QString part(const QString& text, qsizetype from, qsizetype n);
// The same for a view of `text`'s own characters (a trimmed line of it).
QString part(const QString& text, QStringView within);

}  // namespace SharedText

// A text written only at its end while others read it: an answer that
// streams. `text()` hands out the text as it is now, sharing the buffer;
// `append` writes after every part handed out, where no reader looks, so
// nothing is copied while the text grows. A plain QString copies itself
// whole at its next append once a copy of it was handed out, so a stream
// shown once a frame copied its whole answer once a frame.
//
// The buffer doubles when full; the room not yet written is not touched,
// so the system gives it no memory. A long text's characters are copied to
// the next buffer on a thread of their own while the text still fits the
// one it has (the part written meanwhile follows when it is taken), since
// copying tens of megabytes and touching their fresh pages held the window
// for a good part of a second; readers holding the old one keep it until
// they let it go.
class GrowingText {
public:
    // From this length on, the next buffer is made on another thread.
    static constexpr qsizetype kAside = 1 << 18;

    GrowingText() = default;
    explicit GrowingText(const QString& start) { append(start); }
    GrowingText(const GrowingText&) = delete;
    GrowingText& operator=(const GrowingText&) = delete;
    GrowingText(GrowingText&&) noexcept = default;
    GrowingText& operator=(GrowingText&&) noexcept = default;

    void append(QStringView piece);
    GrowingText& operator+=(QStringView piece) {
        append(piece);
        return *this;
    }
    // The text so far, sharing the buffer.
    QString text() const { return buf_; }
    // The text so far, and the writer lets go of it: the holder may change
    // it without a copy when it is the only one left.
    QString take() {
        next_.reset();
        return std::exchange(buf_, QString());
    }
    qsizetype size() const { return buf_.size(); }
    bool isEmpty() const { return buf_.isEmpty(); }
    void clear() {
        next_.reset();
        buf_ = QString();
    }

private:
    // The next buffer, being made aside with the first `from` characters.
    struct Next {
        QFuture<QString> copy;
        qsizetype from = 0;
    };
    void takeNext();

    QString buf_;
    std::optional<Next> next_;
};

}  // namespace tavlen
