/*
 * Maps the cabinet pages to window pages and borrows their raw values, so both enums share one set
 * of strings. fromRaw() searches all(), so a page left out of that list could not be found.
 */
#include "model/web_page.h"

namespace tavlen {

namespace WebPages {

QList<WebPage> all() {
    return {WebPage::overview, WebPage::history,  WebPage::connect, WebPage::models,
            WebPage::merge,    WebPage::settings, WebPage::faq,     WebPage::extensions};
}

Page page(WebPage page) {
    switch (page) {
        case WebPage::overview:
            return Page::overview;
        case WebPage::history:
            return Page::history;
        case WebPage::connect:
            return Page::connect;
        case WebPage::models:
            return Page::models;
        case WebPage::merge:
            return Page::merge;
        case WebPage::settings:
            return Page::settings;
        case WebPage::faq:
            return Page::faq;
        case WebPage::extensions:
            return Page::extensions;
    }
    return Page::overview;
}

QString rawValue(WebPage p) {
    // The parameter is not called page, as that name would hide the function page() called here.
    return Pages::rawValue(page(p));
}

// The raw value of a window page outside the cabinet, such as "library", gives none.
std::optional<WebPage> fromRaw(const QString& raw) {
    for (WebPage w : all())
        if (rawValue(w) == raw) return w;
    return std::nullopt;
}

}  // namespace WebPages

}  // namespace tavlen
