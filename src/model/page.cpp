/*
 * Keeps one table row per window page and answers each lookup from it: the list of pages, a page's
 * raw value, title and icon, and the way back from a raw value to the page. The order of the rows
 * is the order in which all() returns the pages.
 */
#include "model/page.h"

namespace tavlen {

namespace {

struct PageRow {
    Page page;
    const char* raw;
    const char* title;
    const char* icon;
};

const PageRow kPages[] = {
    {Page::code, "code", "Tavlen AI", "sparkle"},
    {Page::library, "library", "Библиотека", "images"},
    {Page::extensions, "extensions", "Расширения", "puzzlePiece"},
    {Page::overview, "overview", "Дашборд", "squaresFour"},
    {Page::history, "history", "История", "clock"},
    {Page::connect, "connect", "Подключение", "plug"},
    {Page::models, "models", "Модели", "sparkle"},
    {Page::merge, "merge", "Объединение", "unite"},
    {Page::settings, "settings", "Настройки", "gear"},
    {Page::faq, "faq", "FAQ", "bookOpenText"},
};

const PageRow& row(Page page) {
    for (const PageRow& r : kPages)
        if (r.page == page) return r;
    // A page without a row of its own falls back to the first row, so an enum value added without
    // one would report the raw value, title and icon of the chat.
    return kPages[0];
}

}  // namespace

namespace Pages {

QList<Page> all() {
    QList<Page> out;
    for (const PageRow& r : kPages) out << r.page;
    return out;
}

QString rawValue(Page page) {
    return QString::fromUtf8(row(page).raw);
}

std::optional<Page> fromRaw(const QString& raw) {
    // The comparison reads the table as Latin-1 while rawValue() decodes it as UTF-8; the two
    // agree as long as raw values stay ASCII.
    for (const PageRow& r : kPages)
        if (raw == QLatin1String(r.raw)) return r.page;
    return std::nullopt;
}

QString title(Page page) {
    return QString::fromUtf8(row(page).title);
}

QString icon(Page page) {
    return QString::fromUtf8(row(page).icon);
}

}  // namespace Pages

}  // namespace tavlen
