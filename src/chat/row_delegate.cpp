/*
 * Passes the requests of message rows on to the Store, except for copying, which goes straight to
 * the application's clipboard.
 */
#include "chat/row_delegate.h"

#include <QClipboard>
#include <QGuiApplication>

#include "state/store.h"

namespace tavlen {

void StoreRowDelegate::edit(const QString& id) {
    store_.edit(id);
}

void StoreRowDelegate::regenerate() {
    store_.regenerate();
}

void StoreRowDelegate::copy(const QString& text) {
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text, QClipboard::Clipboard);
}

// Scans the library from the front, so the first picture with a matching id wins; an unknown id
// gives nullopt.
std::optional<QString> StoreRowDelegate::picture(const QString& id) const {
    const QList<Picture> items = store_.library().items();
    for (const Picture& pic : items)
        if (pic.id == id) return store_.library().url(pic);
    return std::nullopt;
}

bool StoreRowDelegate::running() const {
    return store_.running();
}

}  // namespace tavlen
