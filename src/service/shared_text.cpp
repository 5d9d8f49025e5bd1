#include "service/shared_text.h"

#include <QtConcurrent>
#include <algorithm>
#include <cstring>

namespace tavlen {

QString SharedText::part(const QString& text, qsizetype from, qsizetype n) {
    Q_ASSERT(from >= 0 && n >= 0 && from + n <= text.size());
    if (n == 0) return text.isNull() ? QString() : QStringLiteral("");
    if (from == 0 && n == text.size()) return text;
    // The copy counts on the buffer; only where it starts and how long it
    // is differ.
    QString::DataPointer d = text.data_ptr();
    d.ptr += from;
    d.size = n;
    return QString(std::move(d));
}

QString SharedText::part(const QString& text, QStringView within) {
    if (within.isEmpty()) return part(text, 0, 0);
    return part(text, within.data() - text.constData(), within.size());
}

void GrowingText::takeNext() {
    QString grown = next_->copy.takeResult();
    grown.append(QStringView(buf_).sliced(next_->from));
    next_.reset();
    buf_ = std::move(grown);
}

void GrowingText::append(QStringView piece) {
    const qsizetype n = piece.size();
    if (n == 0) return;
    if (next_ && next_->copy.isFinished()) takeNext();
    QString::DataPointer& d = buf_.data_ptr();
    // One unit more than the text for the terminating zero a QString keeps.
    if (d.d_ptr() && d.freeSpaceAtEnd() <= n && next_) {
        // Full before the next buffer is ready: it is waited for.
        next_->copy.waitForFinished();
        takeNext();
    }
    if (d.d_ptr() && d.freeSpaceAtEnd() > n) {
        char16_t* end = d.data() + d.size;
        std::memcpy(end, piece.utf16(), size_t(n) * sizeof(char16_t));
        end[n] = u'\0';
        d.size += n;
        // Half full and long: the next buffer is made aside. What is
        // written here from now on lies past what the copy reads.
        if (!next_ && d.size >= kAside && d.freeSpaceAtEnd() < d.size) {
            const QString from = buf_;
            const qsizetype room = 2 * (d.size + d.freeSpaceAtEnd());
            next_ = Next{QtConcurrent::run([from, room] {
                             QString out;
                             out.reserve(room);
                             out.append(from);
                             return out;
                         }),
                         from.size()};
        }
        return;
    }
    const qsizetype size = buf_.size() + n;
    QString grown;
    grown.reserve(std::max<qsizetype>({size + 1, 2 * size, 256}));
    grown.append(buf_);
    grown.append(piece);
    buf_ = std::move(grown);
}

}  // namespace tavlen
