#pragma once
#include <QList>
#include <QString>
#include <optional>

#include "model/page.h"

namespace tavlen {

// The cabinet pages of the account that the sidebar groups and the account
// menu list; each names a page of the window.
enum class WebPage { overview, history, connect, models, merge, settings, faq, extensions };

namespace WebPages {
QList<WebPage> all();
QString rawValue(WebPage page);
std::optional<WebPage> fromRaw(const QString& raw);
// The window page with the same raw value.
Page page(WebPage page);
}  // namespace WebPages

}  // namespace tavlen
