#pragma once
#include <QList>
#include <QString>
#include <optional>

namespace tavlen {

// The pages of the window: the chat, the picture library, the extensions and
// the pages of the account cabinet.
enum class Page { code, library, extensions, overview, history, connect, models, merge, settings, faq };

namespace Pages {
QList<Page> all();
QString rawValue(Page page);
// The page whose raw value equals `raw` exactly (case-sensitive), or none.
std::optional<Page> fromRaw(const QString& raw);
// The page's title as the window shows it.
QString title(Page page);
// The name of the page's icon in the icon set.
QString icon(Page page);
}  // namespace Pages

}  // namespace tavlen
