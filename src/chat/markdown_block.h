#pragma once
#include <QHashFunctions>
#include <QString>

namespace tavlen {

// Our overloads below hide the library's for built-in types otherwise.
using ::qHash;

// One block of an answer's Markdown, as the block parser finds it.
struct MarkdownBlock {
    enum class Kind { para, heading, code, bullet, quote, rule };

    Kind kind = Kind::para;
    // para, heading, bullet and quote: the block's text (inline Markdown not
    // yet interpreted); code: the code, lines joined by line feeds.
    QString text;
    // code: the language named after the opening fence, case kept; may be empty.
    QString lang;
    // heading: 1 to 6 (the number of "#"); bullet: nesting level, 0 and up.
    int level = 0;
    // bullet: "•" for a bulleted item, the number with its full stop ("3.")
    // for a numbered one.
    QString marker;
    // para and quote: the block goes on from the block before it. A block of
    // text of more than a few pages comes as several blocks, so that an
    // answer of one endless paragraph, quote or list item is parsed and laid
    // out again only at its end: a paragraph follows a paragraph, a list
    // item or a heading it was cut from, a quote a quote.
    bool follows = false;
    // para: where a paragraph was cut inside a word, the characters beside
    // the block there, which a run of marks at its edge is read with; 0 at
    // a space, a line break or the paragraph's own edge.
    char32_t before = 0;
    char32_t after = 0;

    static MarkdownBlock para(const QString& text, bool follows = false) {
        return {Kind::para, text, {}, 0, {}, follows};
    }
    static MarkdownBlock heading(const QString& text, int level) { return {Kind::heading, text, {}, level, {}}; }
    static MarkdownBlock code(const QString& code, const QString& lang) { return {Kind::code, code, lang, 0, {}}; }
    static MarkdownBlock bullet(const QString& text, int level, const QString& marker) {
        return {Kind::bullet, text, {}, level, marker};
    }
    static MarkdownBlock quote(const QString& text, bool follows = false) {
        return {Kind::quote, text, {}, 0, {}, follows};
    }
    static MarkdownBlock rule() { return {Kind::rule, {}, {}, 0, {}}; }

    bool operator==(const MarkdownBlock&) const = default;
};

inline size_t qHash(const MarkdownBlock& b, size_t seed = 0) {
    return qHashMulti(seed, int(b.kind), b.text, b.lang, b.level, b.marker, b.follows, uint(b.before), uint(b.after));
}

}  // namespace tavlen
