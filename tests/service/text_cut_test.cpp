// The one cut of every shortened text: it falls only between user-perceived
// characters as Unicode finds them (its own test file of clusters, and the
// shapes Qt's finder parts), and a cut text ends in one ellipsis with no
// space or stop of its own before it.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <QRegularExpression>

#include "service/text_cut.h"

using namespace tavlen;

namespace {

template <size_t N>
QString s16(const char16_t (&s)[N]) {
    return QString::fromUtf16(s, N - 1);
}

const QChar kEllipsis(TextCut::kEllipsis);

// A text made of known characters, with the place each one ends.
struct Known {
    QString text;
    QList<qsizetype> ends{0};
    void add(const QString& character) {
        text += character;
        ends << text.size();
    }
};

// Unicode's own test of user-perceived characters (Debian's unicode-data):
// each line a text and its characters.
QList<QStringList> unicodeCases() {
    QFile f(QStringLiteral("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QStringList> out;
    static const QRegularExpression point(QStringLiteral("[0-9A-F]{4,6}"));
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty()) continue;
        QStringList characters;
        for (const QString& character : line.split(QStringLiteral("÷"), Qt::SkipEmptyParts)) {
            QString units;
            for (auto it = point.globalMatch(character); it.hasNext();) {
                const char32_t c = it.next().captured().toUInt(nullptr, 16);
                units += QString::fromUcs4(&c, 1);
            }
            if (!units.isEmpty()) characters << units;
        }
        out << characters;
    }
    return out;
}

// The shapes Qt 6.4's finder parts, each one character, in several scripts.
const QStringList& shapes() {
    static const QStringList all{
        s16(u"\u0915\u094D\u0937"),        // a Devanagari conjunct
        s16(u"\u0915\u094D\u200D\u0937"),  // one with a joiner
        s16(u"\u0995\u09CD\u09B7"),        // a Bengali one
        s16(u"\u0915\u093F"),              // a vowel sign that spaces
        s16(u"\u0E01\u0E33"),              // Thai SARA AM after its letter
        s16(u"\u0E19\u0E49\u0E33"),        // and after a tone mark
        s16(u"\u0E81\u0EB3"),              // Lao SARA AM
        s16(u"\u0600\u0661"),              // an Arabic prepended mark and its base
        s16(u"\u0D4E\u0D15"),              // a Malayalam one
        s16(u"\uFF76\uFF9E"),              // a half-width voiced mark
        s16(u"\uFF8A\uFF9F"),              // and semi-voiced
        s16(u"\u1100\u1161\u11A8"),        // Hangul in jamo
        s16(u"\uAC00\u11A8"),              // a syllable and a final jamo
        s16(u"🇷🇺"), s16(u"🇺🇸"), s16(u"👩‍👩‍👧"), s16(u"👍🏽"), s16(u"❤️"), s16(u"1️⃣"), s16(u"e\u0301"),
    };
    return all;
}

bool allSpace(const QString& character) {
    return std::all_of(character.begin(), character.end(), [](QChar c) { return c.isSpace(); });
}

// A character as it reads at a text's end: a mark written before what
// follows it joins a space or a stop, and reads as that.
QString readAs(const QString& character) {
    qsizetype from = 0;
    while (from < character.size()) {
        const bool pair = character.at(from).isHighSurrogate() && from + 1 < character.size();
        const char32_t c = pair ? QChar::surrogateToUcs4(character.at(from), character.at(from + 1))
                                : character.at(from).unicode();
        if (!TextCut::prepended(c)) break;
        from += pair ? 2 : 1;
    }
    return character.sliced(from);
}

// Marks written before the character they go with, of several scripts:
// Arabic's number sign and end of ayah, Syriac's abbreviation mark,
// Malayalam's dot reph, Kaithi's number sign.
const QStringList& prependedMarks() {
    static const QStringList all{s16(u"\u0600"), s16(u"\u0603"), s16(u"\u06DD"), s16(u"\u070F"), s16(u"\u0D4E"),
                                 s16(u"\U000110BD")};
    return all;
}

// The cut as a reader sees it: made of whole characters of `whole`, one
// ellipsis where it was cut, and no space or stop of its own before it (nor
// a space after it, where the text's end is kept).
void expectClean(const Known& whole, const QString& cut, Qt::TextElideMode mode, const std::string& where) {
    if (cut == whole.text || cut.isEmpty()) return;
    const qsizetype mark = mode == Qt::ElideLeft ? 0 : cut.size() - 1;
    ASSERT_EQ(cut.at(mark), kEllipsis) << where;
    if (mode == Qt::ElideLeft) {
        const QString tail = cut.sliced(1);
        EXPECT_TRUE(whole.text.endsWith(tail) && whole.ends.contains(whole.text.size() - tail.size()))
            << where << ": " << cut.toStdString();
        const qsizetype first = whole.ends.indexOf(whole.text.size() - tail.size());
        if (first >= 0 && first + 1 < whole.ends.size())
            EXPECT_FALSE(
                allSpace(readAs(whole.text.sliced(whole.ends[first], whole.ends[first + 1] - whole.ends[first]))))
                << where << ": " << cut.toStdString();
        return;
    }
    const QString head = cut.chopped(1);
    EXPECT_TRUE(whole.text.startsWith(head) && whole.ends.contains(head.size())) << where << ": " << cut.toStdString();
    const qsizetype last = whole.ends.indexOf(head.size());
    if (last > 0) {
        const QString c = readAs(whole.text.sliced(whole.ends[last - 1], head.size() - whole.ends[last - 1]));
        EXPECT_FALSE(allSpace(c) || (c.size() == 1 && TextCut::endMark(c.front())))
            << where << ": " << cut.toStdString();
    }
}

// Cuts `whole` at every length, by characters and by a width of one unit
// each, from its start and from its end.
void cutEverywhere(const Known& whole, const std::string& name) {
    const auto units = [](qsizetype room) { return [room](const QString& s) { return s.size() <= room; }; };
    for (qsizetype n = 1; n <= whole.text.size(); ++n) {
        const std::string where = name + " at " + std::to_string(n);
        expectClean(whole, TextCut::counted(whole.text, n), Qt::ElideRight, where + " characters");
        expectClean(whole, TextCut::fitted(whole.text, units(n)), Qt::ElideRight, where + " units");
        expectClean(whole, TextCut::fitted(whole.text, units(n), Qt::ElideLeft), Qt::ElideLeft, where + " from the end");
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace

// Every text of Unicode's test falls into the characters it names, and so do
// the shapes Qt's finder parts, the Indic conjuncts of later versions too.
TEST(TextCut, FindsUnicodesCharacters) {
    const QList<QStringList> cases = unicodeCases();
    ASSERT_GT(cases.size(), 500) << "Unicode's test of characters is missing: install unicode-data (make deps)";
    for (const QStringList& characters : cases) {
        Known k;
        for (const QString& c : characters) k.add(c);
        EXPECT_EQ(TextCut::places(k.text), k.ends) << k.text.toStdString();
        EXPECT_EQ(TextCut::count(k.text), characters.size()) << k.text.toStdString();
    }
    for (const QString& shape : shapes()) {
        EXPECT_EQ(TextCut::count(shape), 1) << shape.toStdString();
        EXPECT_EQ(TextCut::count(s16(u"a") + shape + shape + s16(u" ")), 4) << shape.toStdString();
    }
    // A conjunct ends where its consonants do: a space or a vowel of its
    // own stands apart.
    EXPECT_EQ(TextCut::places(s16(u"\u0915\u094D \u0937")), (QList<qsizetype>{0, 2, 3, 4}));
    EXPECT_EQ(TextCut::places(s16(u"\u0915\u094D\u0905")), (QList<qsizetype>{0, 2, 3}));
    // Where a cut may fall near a place, the character there whole.
    EXPECT_EQ(TextCut::placeBefore(s16(u"ab🇷🇺c"), 4), 2);
    EXPECT_EQ(TextCut::placeBefore(s16(u"ab🇷🇺c"), 6), 6);
}

TEST(TextCut, CutsWholeCharactersAndEndsInOneMark) {
    const QString flag = s16(u"🇷🇺");
    struct Case {
        const char* name;
        QString in;
        qsizetype most;
        QString want;
    };
    const Case cases[] = {
        {"a text that fits stays whole", s16(u"Итоги."), 6, s16(u"Итоги.")},
        {"a flag is never split", s16(u"Чатааа ") + flag + s16(u" Россия"), 9, s16(u"Чатааа ") + flag + s16(u"…")},
        {"nor cut after its first letter", s16(u"Чат") + flag + flag + s16(u"x"), 5, s16(u"Чат") + flag + s16(u"…")},
        {"no stop before the ellipsis", s16(u"Итоги. Следующий шаг"), 8, s16(u"Итоги…")},
        {"no space before it", s16(u"Первая модель ответила"), 15, s16(u"Первая модель…")},
        {"nor a mark, a space and a mark", s16(u"Not found. . Try again"), 14, s16(u"Not found…")},
        {"nor a colon, a comma, ! or ?", s16(u"Стоп!? Да, нет: всё"), 8, s16(u"Стоп…")},
        {"nor a full-width stop", s16(u"終わり。次へ進む"), 5, s16(u"終わり…")},
        {"Thai SARA AM stays with its letter", s16(u"ก\u0E01\u0E33กก"), 3, s16(u"ก\u0E01\u0E33…")},
        {"Lao SARA AM too", s16(u"\u0E81\u0EB3\u0E81\u0EB3x"), 2, s16(u"\u0E81\u0EB3…")},
        {"a prepended mark stays with its base", s16(u"a\u0600\u0661\u0662\u0663"), 3, s16(u"a\u0600\u0661…")},
        {"a half-width voiced mark stays", s16(u"\uFF76\uFF9E\uFF76\uFF9E\uFF76"), 2, s16(u"\uFF76\uFF9E…")},
        {"Hangul jamo stay one syllable", s16(u"\u1100\u1161\u11A8\u1100\u1161x"), 2, s16(u"\u1100\u1161\u11A8…")},
        {"a conjunct stays whole", s16(u"\u0915\u094D\u0937\u0915\u094D\u0937x"), 2, s16(u"\u0915\u094D\u0937…")},
        {"a prepended mark goes with the stop it joins", s16(u"Код \u0603? Дальше"), 7, s16(u"Код…")},
        {"and with a space", s16(u"Код \u0600 дальше"), 6, s16(u"Код…")},
        {"with a comma, of another script", s16(u"ഒരു \u0D4E, അത്"), 6, s16(u"ഒരു…")},
        {"a full-width stop", s16(u"終わり\u06DD。次へ"), 5, s16(u"終わり…")},
        {"a mark that keeps nothing before it", s16(u"Код \U000110BD\u0001дальше"), 6, s16(u"Код…")},
        {"other punctuation stays, as it would alone", s16(u"Код \u070F-дальше"), 6, s16(u"Код \u070F-…")},
        {"nothing of nothing", s16(u"abc"), 0, QString()},
        {"the ellipsis alone", s16(u". abc"), 2, s16(u"…")},
    };
    for (const Case& c : cases) EXPECT_EQ(TextCut::counted(c.in, c.most), c.want) << c.name;

    // Kept from the end or from both: no space after the ellipsis.
    const auto units = [](qsizetype room) { return [room](const QString& s) { return s.size() <= room; }; };
    EXPECT_EQ(TextCut::fitted(s16(u"src/a b/file.cpp"), units(9), Qt::ElideLeft), s16(u"…file.cpp"));
    EXPECT_EQ(TextCut::fitted(s16(u"one two three"), units(7), Qt::ElideLeft), s16(u"…three"));
    EXPECT_EQ(TextCut::fitted(s16(u"one \u0600 three"), units(7), Qt::ElideLeft), s16(u"…three"));
    EXPECT_EQ(TextCut::fitted(s16(u"abc. def ghi"), units(8), Qt::ElideMiddle), s16(u"abc…ghi"));
    EXPECT_EQ(TextCut::fitted(s16(u"ab") + flag + s16(u"cd") + flag, units(6), Qt::ElideMiddle), s16(u"a…") + flag);
    // A text known to go on ends in the mark although what was given fits.
    EXPECT_EQ(TextCut::fitted(s16(u"Итоги. "), units(20), Qt::ElideRight, true), s16(u"Итоги…"));
    // Where not even the ellipsis fits, nothing shows.
    EXPECT_EQ(TextCut::fitted(s16(u"abc"), units(0)), QString());
}

// At every length, by characters and by width, from the start and from the
// end, no cut parts a character or leaves a space or stop before its mark:
// in Unicode's own test texts and in the shapes of several scripts.
TEST(TextCut, NoCutAtAnyLengthPartsACharacter) {
    Known unicode;
    for (const QStringList& characters : unicodeCases()) {
        for (const QString& c : characters) unicode.add(c);
        unicode.add(s16(u"\u0001"));  // a control: no character goes across it
    }
    ASSERT_GT(unicode.text.size(), 1000);
    cutEverywhere(unicode, "Unicode's test");

    const QStringList between{s16(u" "), s16(u"."), s16(u" "), s16(u","), s16(u" "), s16(u":"), s16(u"!"), s16(u" ")};
    for (const QString letter : {s16(u"a"), s16(u"Ж"), s16(u"क"), s16(u"ก"), s16(u"ກ"), s16(u"ｶ"), s16(u"가")}) {
        Known k;
        for (int round = 0; round < 2; ++round)
            for (qsizetype i = 0; i < shapes().size(); ++i) {
                k.add(letter);
                k.add(shapes()[i]);
                k.add(between[i % between.size()]);
            }
        cutEverywhere(k, letter.toStdString());
    }

    // A prepended mark before each mark and space a text may end in.
    Known joined;
    for (const QString& mark : prependedMarks())
        for (const QString& then : between + QStringList{s16(u"?"), s16(u"\u3002"), s16(u"\u061F"), s16(u"-")}) {
            for (const QChar letter : s16(u"Код")) joined.add(letter);
            joined.add(mark + then);
        }
    cutEverywhere(joined, "prepended marks");
}
