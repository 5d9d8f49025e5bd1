/*
 * Turns code into token spans through two entry points that share one lexer. Each decides from the
 * language name whether "#" or "--" starts a comment, then builds a Lexer for a single run(). That
 * loop recognises a token at the current offset, and emitToken() first flushes the plain text
 * pending since the last token, which keeps the spans contiguous and in order. When a range ends
 * inside a block comment or string, the state stays in `carry_`; highlightPart() hands it back for
 * the next range, while highlight() starts from an empty one and drops the result.
 */
#include "chat/highlighter.h"

#include <array>

#include "chat/md_chars.h"

namespace tavlen {

namespace Highlighter {

namespace {

// One list serves every language, so "def" is a keyword in SQL too. Matching is case-sensitive,
// which is why the SQL words appear twice: "select" and "SELECT" match, "Select" does not.
constexpr QStringView kKeywords[] = {
    u"func",   u"function", u"let",        u"var",       u"const",   u"if",     u"else",       u"for",     u"while",
    u"return", u"import",   u"from",       u"export",    u"default", u"class",  u"struct",     u"enum",    u"case",
    u"switch", u"break",    u"continue",   u"new",       u"try",     u"catch",  u"throw",      u"throws",  u"async",
    u"await",  u"def",      u"in",         u"of",        u"is",      u"as",     u"public",     u"private", u"static",
    u"final",  u"extends",  u"implements", u"interface", u"type",    u"typeof", u"instanceof", u"void",    u"guard",
    u"do",     u"with",     u"yield",      u"lambda",    u"pass",    u"elif",   u"not",        u"and",     u"or",
    u"fn",     u"pub",      u"use",        u"mod",       u"impl",    u"match",  u"mut",        u"package", u"go",
    u"select", u"where",    u"insert",     u"update",    u"delete",  u"create", u"table",      u"join",    u"on",
    u"group",  u"by",       u"order",      u"limit",     u"SELECT",  u"FROM",   u"WHERE",      u"INSERT",  u"UPDATE",
    u"DELETE", u"CREATE",   u"TABLE",      u"JOIN",      u"ON",      u"GROUP",  u"BY",         u"ORDER",   u"LIMIT",
    u"AND",    u"OR",       u"NOT",        u"AS",
};

constexpr QStringView kBuiltins[] = {
    u"true",    u"false", u"null", u"nil",   u"undefined", u"None",   u"True",
    u"False",   u"self",  u"this", u"super", u"string",    u"number", u"boolean",
    u"unknown", u"any",   u"int",  u"Int",   u"String",    u"Bool",   u"Double",
};

// Compared with the whole language name, ignoring case: "Python" matches, "python3" does not.
constexpr QStringView kHashLanguages[] = {
    u"py", u"python", u"sh", u"bash", u"zsh", u"shell", u"yaml", u"yml", u"toml", u"rb", u"ruby", u"r", u"dockerfile",
};

// Character classes of the ASCII range, so that the common case needs no
// Unicode table.
enum : quint8 { kLetter = 1, kDigit = 2, kWordExtra = 4 };

constexpr std::array<quint8, 128> asciiClasses() {
    std::array<quint8, 128> t{};
    for (int c = 'a'; c <= 'z'; ++c) t[c] = kLetter;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = kLetter;
    for (int c = '0'; c <= '9'; ++c) t[c] = kDigit;
    t['_'] = t['$'] = t['@'] = kWordExtra;
    return t;
}
// Computed at compile time. It has 128 entries, so an index must be checked to be below 128 first.
constexpr auto kAscii = asciiClasses();

// Holds views only, so the text must outlive the lexer. Use an object for one run(), which moves
// the spans out, and read carry() after it.
class Lexer {
public:
    // Lexes `text[from, to)`, going on from `carry` at `from`.
    Lexer(QStringView text, qsizetype from, qsizetype to, bool hash, bool sql, Carry carry)
        : s_(text.first(to)), p_(text.data()), n_(to), hash_(hash), sql_(sql), from_(from), carry_(carry),
          plainStart_(from) {}

    std::vector<Span> run();
    // What the lexer was inside of at the end.
    Carry carry() const { return carry_; }

private:
    // The end of the character at i (i < n).
    qsizetype end(qsizetype i) const {
        const char16_t c = p_[i].unicode();
        // U+0300 is where the combining marks begin. Two neighbours below it cannot join, so the
        // common case skips the boundary search. Line ends must already be line feeds, since a CR
        // LF pair would be split here.
        if (c < 0x300 && (i + 1 == n_ || p_[i + 1].unicode() < 0x300)) return i + 1;
        return MdChars::nextBoundary(s_, i);
    }
    // The character at i is exactly the ASCII `ch`, with nothing attached.
    bool is(qsizetype i, char16_t ch) const {
        // Answers false at or past the end, so callers may test i + 1 without a bounds check of
        // their own. A following unit from U+0300 up may be a combining mark or just, say, a
        // Cyrillic letter; end() tells the two apart.
        return i < n_ && p_[i].unicode() == ch && (i + 1 == n_ || p_[i + 1].unicode() < 0x300 || end(i) == i + 1);
    }
    // Reads the unit at i unchecked, as numericAt() does: the caller must make sure that i < n_.
    bool letterAt(qsizetype i) const {
        const char16_t c = p_[i].unicode();
        return c < 128 ? (kAscii[c] & kLetter) : MdChars::isLetter(MdChars::codePointAt(s_, i));
    }
    bool numericAt(qsizetype i) const {
        const char16_t c = p_[i].unicode();
        return c < 128 ? (kAscii[c] & kDigit) : MdChars::isNumeric(MdChars::codePointAt(s_, i));
    }
    bool wordExtraAt(qsizetype i) const { return is(i, u'_') || is(i, u'$') || is(i, u'@'); }

    // Tokens must come in ascending order without overlap, because the gap between `plainStart_`
    // and `from` is what becomes plain text.
    void emitToken(qsizetype from, qsizetype to, Token token) {
        if (from > plainStart_) pushPlain(from);
        spans_.push_back({from, to - from, token});
        plainStart_ = to;
        plainEndsInWord_ = false;
    }
    void pushPlain(qsizetype to) {
        if (!spans_.empty() && spans_.back().token == Token::plain)
            spans_.back().length += to - plainStart_;
        else
            spans_.push_back({plainStart_, to - plainStart_, Token::plain});
        plainStart_ = to;
    }

    // A block comment's end from `from`, or the end; `closed` tells which.
    qsizetype commentEnd(qsizetype from, bool& closed) const {
        for (qsizetype k = from; (k = s_.indexOf(u'*', k)) >= 0 && k + 1 < n_; ++k) {
            if (is(k + 1, u'/')) {
                closed = true;
                return k + 2;
            }
        }
        closed = false;
        return n_;
    }
    // A string's end from `j`, past the quote `q` that opened it, or the
    // end; `closed` is false when it runs on past the end.
    qsizetype stringEnd(qsizetype j, char16_t q, bool& closed) const {
        closed = true;
        // An empty string, with the closing quote right at `j`, skips the loop. Without this test
        // the loop would step over that quote before looking for one.
        if (j < n_ && !is(j, q)) {
            for (;;) {
                // Steps over the backslash only; the step below then takes the escaped character
                // without comparing it to the quote. In "a\"b" the middle quote is passed and the
                // last one closes. An escaped line feed still ends a string that is not in
                // backticks.
                if (is(j, u'\\')) j = end(j);
                if (j < n_ && p_[j] == u'\n' && q != u'`') break;
                j = j < n_ ? end(j) : n_;
                if (j >= n_ || is(j, q)) break;
            }
        }
        if (j >= n_) {
            closed = false;
            return n_;
        }
        // Takes in the closing character, be it the quote or the line feed, so that line feed
        // belongs to the string's span.
        return end(j);
    }

    // Cut at `to` but not at `from`, so offsets count from the start of the whole text and need no
    // shifting in the spans.
    QStringView s_;
    const QChar* p_;
    qsizetype n_;
    bool hash_;
    bool sql_;
    qsizetype from_;
    Carry carry_;
    std::vector<Span> spans_;
    // Text before this offset, from `from_` on, is already covered by spans; what lies between it
    // and the current offset is pending plain text.
    qsizetype plainStart_ = 0;
    bool plainEndsInWord_ = false;  // the pending plain text ends in a letter or "_"
};

std::vector<Span> Lexer::run() {
    qsizetype i = from_;
    // What the part before left open goes on first.
    if (carry_.in == Carry::comment && i < n_) {
        // The opening mark lies in an earlier range, so the search begins at the very first
        // character. If no end is found, `i` reaches n_, the main loop is skipped and `carry_`
        // stays as it was for the next range.
        bool closed = false;
        const qsizetype stop = commentEnd(i, closed);
        emitToken(i, stop, Token::comment);
        i = stop;
        if (closed) carry_ = {};
    } else if (carry_.in == Carry::string && i < n_) {
        bool closed = false;
        const qsizetype stop = stringEnd(i, carry_.quote, closed);
        emitToken(i, stop, Token::string);
        i = stop;
        if (closed) carry_ = {};
    }
    while (i < n_) {
        // Line comment.
        if ((is(i, u'/') && is(i + 1, u'/')) || (hash_ && is(i, u'#')) || (sql_ && is(i, u'-') && is(i + 1, u'-'))) {
            // The line feed stays out of the comment and becomes plain text.
            qsizetype j = s_.indexOf(u'\n', i);
            if (j < 0) j = n_;
            emitToken(i, j, Token::comment);
            i = j;
            continue;
        }
        // Block comment; an unterminated one runs to the end.
        if (is(i, u'/') && is(i + 1, u'*')) {
            bool closed = false;
            const qsizetype stop = commentEnd(i + 2, closed);
            emitToken(i, stop, Token::comment);
            i = stop;
            if (!closed) carry_ = {Carry::comment, 0};
            continue;
        }
        // String literal: quoted ones end at the closing quote or with the
        // line feed that ends their line; backtick ones may span lines.
        if (is(i, u'"') || is(i, u'\'') || is(i, u'`')) {
            const char16_t q = p_[i].unicode();
            bool closed = false;
            const qsizetype stop = stringEnd(i + 1, q, closed);
            emitToken(i, stop, Token::string);
            i = stop;
            // Reached for any of the three quotes when the range stops before the string does. The
            // quote is kept because only the same one may close it.
            if (!closed) carry_ = {Carry::string, q};
            continue;
        }
        // Number, unless it continues a word ("x1").
        if (numericAt(i) && !plainEndsInWord_) {
            // Dots, underscores and "x" count as parts of a number, so "3.14", "1_000" and "0x10"
            // are one token each. Other letters end it: "1e5" gives the number "1" and then the
            // word "e5".
            qsizetype j = i;
            while (j < n_ && (numericAt(j) || is(j, u'.') || is(j, u'_') || is(j, u'x'))) j = end(j);
            emitToken(i, j, Token::number);
            i = j;
            continue;
        }
        // Word.
        if (letterAt(i) || wordExtraAt(i)) {
            // A word runs on through digits and "_", "$" and "@", and is looked up whole: "class2"
            // and "@class" are not keywords.
            qsizetype j = i, last = i;
            while (j < n_ && (letterAt(j) || numericAt(j) || wordExtraAt(j))) {
                last = j;
                j = end(j);
            }
            const QStringView word = s_.sliced(i, j - i);
            // Keywords are tried before calls, so "if(" colours "if" as a keyword. A name followed
            // by a space, as in "print (", is no call. A word that matches nothing is not emitted;
            // it stays in the pending plain text.
            if (keywords().contains(word)) {
                emitToken(i, j, Token::keyword);
            } else if (builtins().contains(word)) {
                emitToken(i, j, Token::builtin);
            } else if (is(j, u'(')) {
                emitToken(i, j, Token::call);
            } else {
                plainEndsInWord_ = letterAt(last) || is(last, u'_');
            }
            i = j;
            continue;
        }
        plainEndsInWord_ = false;
        // Moves by a whole character, not a unit, so that a later token cannot start inside one.
        i = end(i);
    }
    // Flushes the plain text after the last token; without it the spans would stop short of the
    // end.
    if (n_ > plainStart_) pushPlain(n_);
    return std::move(spans_);
}

}  // namespace

const QSet<QStringView>& keywords() {
    // The set stores views into the static array, which lives as long as the program, and looking
    // up a slice of the code copies no text.
    static const QSet<QStringView> set(std::begin(kKeywords), std::end(kKeywords));
    return set;
}

const QSet<QStringView>& builtins() {
    static const QSet<QStringView> set(std::begin(kBuiltins), std::end(kBuiltins));
    return set;
}

Result highlight(const QString& code, const QString& lang) {
    const QString lower = lang.toLower();
    bool hash = false;
    for (QStringView h : kHashLanguages) hash = hash || lower == h;
    Result r;
    r.text = MdChars::normalizeLineEnds(code);
    // Lexes the normalised copy, not `code`, since the spans index `r.text`: "a\r\nb" has three
    // units there, not four.
    r.spans = Lexer(r.text, 0, r.text.size(), hash, lower == u"sql", {}).run();
    return r;
}

// Needs 0 <= from <= to <= code.size(). Call it on adjoining ranges in order with the same
// `carry`, empty for the first. An empty range gives no spans and leaves `carry` unchanged.
std::vector<Span> highlightPart(QStringView code, qsizetype from, qsizetype to, const QString& lang, Carry& carry) {
    bool hash = false;
    for (QStringView h : kHashLanguages) hash = hash || lang.compare(h, Qt::CaseInsensitive) == 0;
    Lexer lexer(code, from, to, hash, lang.compare(u"sql", Qt::CaseInsensitive) == 0, carry);
    std::vector<Span> spans = lexer.run();
    carry = lexer.carry();
    return spans;
}

}  // namespace Highlighter

}  // namespace tavlen
