// The painted Markdown document: block geometry, incremental layout, links,
// code cards, and pictures of it in both themes.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "chat/code_block.h"
#include "chat/markdown_document.h"
#include "chat/markdown_inline.h"
#include "chat/reveal.h"
#include "design/laid_parts.h"
#include "support/answer_shapes.h"
#include "support/shots.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/theme.h"
#include "markdown_test_print.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

class MarkdownDocumentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Fonts::registerAll(); }
};

TEST_F(MarkdownDocumentTest, BlockSpacingAndIndents) {
    MarkdownDocument doc(16);
    doc.setWidth(600);
    doc.setText("# Title\n\nPara\n- a\n- b\n    - deep\n10. ten\n> quote\n\n---\nend");
    ASSERT_EQ(doc.blocks().size(), 9u);
    EXPECT_EQ(doc.blockRect(0).top(), 6) << "a heading has 6 above it";
    EXPECT_EQ(doc.blockRect(1).top() - doc.blockRect(0).bottom(), 14);
    EXPECT_EQ(doc.blockRect(2).top() - doc.blockRect(1).bottom(), 8) << "a list item after a paragraph";
    EXPECT_EQ(doc.blockRect(3).top() - doc.blockRect(2).bottom(), 8) << "consecutive list items";
    EXPECT_EQ(doc.textLeft(2), 4 + 12 + 10) << "level 0: 4 in, the bullet's 12-wide box, 10 apart";
    EXPECT_EQ(doc.textLeft(4), 44 + 12 + 10) << "level 2 is 44 in";
    EXPECT_GT(doc.textLeft(5), doc.textLeft(2)) << "a wide marker takes its own width";
    EXPECT_EQ(doc.textLeft(6), 3 + 12) << "quote text after its bar";
    EXPECT_EQ(doc.blockRect(7).top() - doc.blockRect(6).bottom(), 14 + 4) << "a rule has 4 above";
    EXPECT_EQ(doc.blockRect(7).height(), 1);
    EXPECT_EQ(doc.blockRect(8).top() - doc.blockRect(7).bottom(), 4 + 14);
    EXPECT_EQ(doc.height(), doc.blockRect(8).bottom());

    // An answer that opens with a list is pulled up like every other item.
    MarkdownDocument list(16);
    list.setWidth(600);
    list.setText("- a\n- b");
    EXPECT_EQ(list.blockRect(0).top(), -6);
    EXPECT_EQ(list.blockRect(1).top() - list.blockRect(0).bottom(), 8);

    MarkdownDocument empty;
    empty.setWidth(300);
    empty.setText("");
    EXPECT_EQ(empty.height(), 0);
}

TEST_F(MarkdownDocumentTest, GrowingTextLaysOutOnlyTheLastBlock) {
    QString text;
    for (int i = 0; i < 60; ++i) text += QStringLiteral("Абзац номер %1 с **жирным** словом.\n\n").arg(i);
    MarkdownDocument doc(16);
    doc.setWidth(500);
    doc.setText(text + "Последний");
    EXPECT_EQ(doc.relaidBlocks(), 61);
    const qreal before = doc.blockRect(59).top();
    doc.setText(text + "Последний абзац");
    EXPECT_EQ(doc.relaidBlocks(), 1);
    EXPECT_EQ(doc.blockRect(59).top(), before);
    // A line that turns the last paragraph into a list item replaces it.
    doc.setText(text + "Последний абзац\n- пункт");
    EXPECT_EQ(doc.blocks().back().kind, MarkdownBlock::Kind::bullet);
    EXPECT_LE(doc.relaidBlocks(), 2);
    doc.setWidth(300);
    EXPECT_EQ(doc.relaidBlocks(), 62);
}

// A streamed answer comes in pieces cut anywhere. Whatever the cut, the
// parser that goes on from the first part and the document that stacks
// only its end again give exactly what a whole parse and a fresh document
// give: the same blocks, each in the same place. Cut inside a fence, a list
// marker, a table row, a heading's hashes, a CR LF pair.
TEST_F(MarkdownDocumentTest, AnAnswerCutAnywhereEndsAsAWholeParse) {
    const QString kTexts[] = {
        QStringLiteral("# Заголовок\n\nАбзац с **жирным**\nи второй строкой.\n\n## Второй"),
        QStringLiteral("Текст\n```python\ndef f(x):\n    return x\n\n```\nпосле\n```\nоткрытый"),
        QStringLiteral("- один\n  - вложенный\n* два\n10. десять\n11. одиннадцать\nхвост"),
        QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n\n> цитата\n> ещё\n\n---\nконец"),
        QStringLiteral("строка\r\n\r\n# заголовок\r\n- пункт\rещё\r\n```\r\nкод\r\n```"),
        QStringLiteral("####### не заголовок\n#без пробела\n```ts\n```\n***\n___\n>\n> \n1.5 нет"),
    };
    for (const QString& text : kTexts) {
        MarkdownDocument whole(16);
        whole.setWidth(420);
        whole.setText(text);
        const std::vector<MarkdownBlock> want = MarkdownParser::parse(text);
        ASSERT_EQ(whole.blocks(), want);
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            SCOPED_TRACE(text.first(cut).toStdString() + "|" + text.sliced(cut).toStdString());
            MarkdownParser parser;
            parser.update(text.first(cut));
            ASSERT_EQ(parser.update(text), want);

            // The document takes the rest in pieces of three, as a stream
            // brings it, and one more time the same text.
            MarkdownDocument doc(16);
            doc.setWidth(420);
            for (qsizetype at = cut; at < text.size(); at += 3) doc.setText(text.first(at));
            doc.setText(text);
            doc.setText(text);
            ASSERT_EQ(doc.blocks(), want);
            for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(doc.blockRect(i), whole.blockRect(i)) << i;
            ASSERT_EQ(doc.height(), whole.height());
        }
    }
}

// An answer of one endless paragraph comes as blocks of a bounded length,
// the later ones following on: as it grows only its last block is laid out
// again, and what it shows is what a whole parse gives, with no character
// lost or parted from its marks. Words, one word without a space, a
// paragraph of many short lines, ended by line feeds or CR LF.
TEST_F(MarkdownDocumentTest, AnEndlessParagraphIsLaidOutOnlyAtItsEnd) {
    const struct {
        const char* what;
        QString piece;
    } kShapes[] = {
        {"words", QStringLiteral("Слово за словом, a word after a word, ")},
        {"one word", QStringLiteral("x\u0301\U0001F1FA\U0001F1E6\U0001F44B\U0001F3FD")},
        {"short lines", QStringLiteral("строка за строкой\n")},
        {"short lines, CR LF", QStringLiteral("строка за строкой\r\n")},
    };
    constexpr qsizetype kPiece = MarkdownParser::kPiece;
    for (const auto& shape : kShapes) {
        SCOPED_TRACE(shape.what);
        const QString text = shape.piece.repeated(int(7 * kPiece / shape.piece.size()));
        MarkdownDocument doc(16);
        doc.setWidth(500);
        for (qsizetype at = 0; at < text.size(); at += 997) {
            doc.setText(text.first(at));
            if (at > 3 * kPiece) ASSERT_LE(doc.relaidBlocks(), 2) << at;
        }
        doc.setText(text);
        const std::vector<MarkdownBlock> want = MarkdownParser::parse(text);
        ASSERT_EQ(doc.blocks(), want);
        ASSERT_GE(want.size(), 3u);
        QString joined;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(want[i].kind, MarkdownBlock::Kind::para);
            EXPECT_EQ(want[i].follows, i > 0);
            EXPECT_LE(want[i].text.size(), 2 * kPiece + 1);
            EXPECT_FALSE(want[i].text.front().isLowSurrogate() || want[i].text.front().isMark()) << i;
            EXPECT_NEAR(doc.blockRect(i).top(), i == 0 ? 0 : doc.blockRect(i - 1).bottom() + 0.45 * 16, 0.01);
            joined += want[i].text;
        }
        for (const QString& whole : {QStringLiteral("\U0001F1FA\U0001F1E6"), QStringLiteral("\U0001F44B\U0001F3FD"),
                                     QStringLiteral("x\u0301")})
            EXPECT_EQ(joined.count(whole), text.count(whole));
        QString all = text;
        all.remove(QLatin1Char(' ')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        EXPECT_EQ(joined.remove(QLatin1Char(' ')).remove(QLatin1Char('\n')), all);
        // An edit behind the kept state is read again from the start.
        MarkdownParser parser;
        parser.update(text);
        QString edited = text;
        edited[kPiece + 2] = QLatin1Char('\n');
        edited.insert(kPiece + 3, QStringLiteral("\n# Заголовок\n"));
        EXPECT_EQ(parser.update(edited), MarkdownParser::parse(edited));
    }
}

// An answer stopped while its reveal trails far behind no longer grows,
// and the reveal goes on over the same text a frame at a time: each frame
// reads on from where the last one stood, its line ends made again only
// for what it adds, so the blocks before the last one shown stay as they
// were, whether the lines end with a line feed or CR LF.
TEST_F(MarkdownDocumentTest, AStoppedAnswerRevealedOnIsReadOnFromWhereItStood) {
    for (const QString& piece : {QStringLiteral("строка за строкой\n"), QStringLiteral("строка за строкой\r\n")}) {
        SCOPED_TRACE(piece.endsWith(u"\r\n") ? "CR LF" : "LF");
        const QString text = piece.repeated(int(250'000 / piece.size()));
        MarkdownDocument doc(16);
        doc.setDeferred(true);
        doc.setWidth(500);
        qsizetype n = 0;
        for (; n < 40'000; n += 4096) doc.setText(text, n, true);
        std::vector<qsizetype> frames;
        for (; n < 240'000; n += RevealState::kFrameChars) {
            // One frame ends inside a line's end: between CR and LF.
            const qsizetype cr = text.indexOf(u'\r', n);
            frames.push_back(frames.size() == 2 && cr >= 0 ? cr + 1 : n);
        }
        // A cut may be decided again a few blocks back now and then, as it
        // may while the answer streams; reading back on every frame is what
        // a text read afresh does.
        int readBack = 0;
        for (const qsizetype at : frames) {
            const size_t before = doc.blocks().size();
            doc.setText(text, at, false);
            readBack += doc.unchangedBlocks() + 1 < before;
        }
        EXPECT_LE(readBack, 1) << "of " << frames.size() << " frames";
        EXPECT_EQ(doc.blocks(), MarkdownParser::parse(text.first(frames.back())));
    }
}

// A paragraph cut into blocks shows, streamed or whole, the characters the
// paragraph read at once shows: strong text across a cut loses its marks,
// and an underscore inside a word cut there stays one.
TEST_F(MarkdownDocumentTest, AParagraphCutIntoBlocksShowsWhatTheWholeShows) {
    constexpr qsizetype kPiece = MarkdownParser::kPiece;
    const QString words = QStringLiteral("слово за словом ").repeated(int(kPiece / 16));
    const QString kTexts[] = {
        words + "**жирный " + words.first(3000) + "конец** " + words + words,
        QString(kPiece, QLatin1Char('x')) + "_a_." + QString(kPiece, QLatin1Char('y')) + " " + words,
    };
    for (const QString& text : kTexts) {
        QString whole = MarkdownInline::parse(text.trimmed()).text;
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(streamed);
            MarkdownDocument doc(16);
            doc.setWidth(500);
            if (streamed)
                for (qsizetype at = 0; at < text.size(); at += 4099) doc.setText(text.first(at), true);
            doc.setText(text, streamed);
            ASSERT_GE(doc.blocks().size(), 2u);
            QString shown;
            for (size_t i = 0; i < doc.blocks().size(); ++i) {
                doc.select(int(i), 0, int(text.size()));
                shown += doc.selectedText();
            }
            EXPECT_FALSE(shown.contains(QStringLiteral("**")));
            EXPECT_EQ(shown.remove(QLatin1Char(' ')), QString(whole).remove(QLatin1Char(' ')));
        }
    }
}

// A code block that grows is coloured and laid out again only at its end;
// its height is its count of lines, known without laying out the rest; a
// chunk is laid out when drawn, and only the last few drawn keep their
// layout. A line longer than a chunk shows in parts, one under another.
TEST_F(MarkdownDocumentTest, GrowingCodeBlockLaysOutOnlyItsLastLines) {
    QString code;
    for (int i = 0; i < 1500; ++i) code += QStringLiteral("let v%1 = f(%1); // step\n").arg(i);
    CodeBlockLayout card;
    card.set(code, "ts");
    const qreal step = QFontMetricsF(Font::mono(CodeBlockLayout::kCodeSize)).height() + CodeBlockLayout::kLineSpacing;
    const qreal chrome = CodeBlockLayout::kHeaderHeight + 2 * CodeBlockLayout::kPadding;
    EXPECT_NEAR(card.height(), chrome + 1501 * step - CodeBlockLayout::kLineSpacing, 0.01);
    EXPECT_EQ(card.laidChunks(), 1) << "only the end is laid out";
    for (int i = 0; i < 3; ++i) {
        card.set(code + QStringLiteral("let last%1").arg(i), "ts");
        EXPECT_EQ(card.relaidChunks(), 1);
    }
    EXPECT_NEAR(card.height(), chrome + 1501 * step - CodeBlockLayout::kLineSpacing, 0.01);
    EXPECT_EQ(card.code(), code + "let last2");

    // Drawn whole, every chunk is laid out on the way; the last few keep
    // their layouts, within what the window keeps of all it lays out.
    QImage image(600, int(card.height()) + 1, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    card.paint(&p, QRectF(0, 0, 600, card.height()), 0, QRectF());
    p.end();
    EXPECT_GT(card.laidChunks(), 1);
    EXPECT_LT(card.laidChunks(), 1501 / CodeBlockLayout::kChunkLines);
    EXPECT_LE(LaidPart::keptChars(), LaidPart::kChars + CodeBlockLayout::kChunkChars);
    EXPECT_GT(card.contentWidth(), 100);
    // A chunk let go is laid out again where it is pointed at.
    const qreal middle = chrome / 2 + card.height() / 2;
    const int at = card.cursorAt(QPointF(CodeBlockLayout::kPadding + 1, middle), 0);
    EXPECT_GT(at, code.size() / 3);
    EXPECT_LT(at, code.size() * 2 / 3);
    EXPECT_EQ(code[at - 1], QLatin1Char('\n')) << "the start of a line";

    card.set(code + "let last2", "js");
    EXPECT_EQ(card.relaidChunks(), 1) << "another language colours again what shows";
    EXPECT_EQ(card.laidChunks(), 1) << "and lets go of what was coloured before";

    // A long line shows in parts of `kLineChars`, one under another: one
    // of 40 000 characters in 157.
    CodeBlockLayout line;
    line.set(QString(40000, QLatin1Char('x')) + QStringLiteral("\nend"), "");
    const int parts = int((40000 + CodeBlockLayout::kLineChars - 1) / CodeBlockLayout::kLineChars);
    EXPECT_NEAR(line.height(), chrome + (parts + 1) * step - CodeBlockLayout::kLineSpacing, 0.01);
    // A tall screen of such parts keeps them all laid out from one paint
    // to the next, rather than laying each out again.
    QImage tall(600, 1400, QImage::Format_ARGB32_Premultiplied);
    QPainter tp(&tall);
    line.paint(&tp, QRectF(0, 0, 600, line.height()), 0, QRectF(0, 0, 600, 1400));
    tp.end();
    EXPECT_GE(line.laidChunks(), int((1400 - chrome) / step));

    CodeBlockLayout empty;
    empty.set("", "");
    EXPECT_EQ(empty.label(), "code");
    EXPECT_GT(empty.height(), CodeBlockLayout::kHeaderHeight + 2 * CodeBlockLayout::kPadding - 0.01);
}

TEST_F(MarkdownDocumentTest, LinksAndCodeCards) {
    MarkdownDocument doc(16);
    doc.setWidth(600);
    doc.setText("[open](https://tavlen.example/x) and [bad](javascript:alert(1))\n\n```python\nprint('hi')\n```");
    const QRectF para = doc.blockRect(0);
    EXPECT_EQ(doc.linkAt(para.topLeft() + QPointF(5, 5)), "https://tavlen.example/x");
    EXPECT_EQ(doc.linkAt(QPointF(para.right() - 2, para.top() + 5)), QString());
    EXPECT_EQ(doc.codeBlockAt(para.center()), -1);
    const QRectF card = doc.blockRect(1);
    EXPECT_EQ(doc.codeBlockAt(card.center()), 1);
    EXPECT_EQ(doc.codeOf(1), "print('hi')");
    EXPECT_TRUE(card.contains(doc.copyButtonArea(1).center()));
    EXPECT_EQ(doc.codeScroll(1), 0);
    EXPECT_FALSE(doc.scrollCode(1, 50)) << "short code does not scroll";

    doc.setText("```\n" + QString(400, QLatin1Char('x')) + "\n```");
    EXPECT_TRUE(doc.scrollCode(0, 50));
    EXPECT_EQ(doc.codeScroll(0), 50);
    doc.scrollCode(0, 1e9);
    EXPECT_LT(doc.codeScroll(0), 1e9);
    EXPECT_FALSE(doc.scrollCode(0, 10)) << "kept within the content";
}

TEST_F(MarkdownDocumentTest, SelectionStaysWithinSelectableBlocks) {
    MarkdownDocument doc(16);
    doc.setWidth(600);
    doc.setText("# Heading\n\nSome **bold** words\n\n> quoted\n\n```\nline one\nline two\n```");
    EXPECT_EQ(doc.hit(doc.blockRect(0).center()).block, -1) << "headings are not selectable";
    EXPECT_EQ(doc.hit(doc.blockRect(2).center()).block, -1) << "quotes are not selectable";

    const QRectF para = doc.blockRect(1);
    const MarkdownDocument::Position start = doc.hit(QPointF(para.left() + 1, para.center().y()));
    ASSERT_EQ(start.block, 1);
    EXPECT_EQ(start.offset, 0);
    const int end = doc.offsetIn(1, QPointF(para.right(), para.center().y()));
    doc.select(1, start.offset, end);
    EXPECT_EQ(doc.selectedText(), "Some bold words") << "markup is not part of the selected text";
    doc.select(1, 5, 9);
    EXPECT_EQ(doc.selectedText(), "bold");

    const QRectF card = doc.blockRect(3);
    const MarkdownDocument::Position inCode = doc.hit(card.bottomLeft() + QPointF(1, -5));
    ASSERT_EQ(inCode.block, 3);
    doc.select(3, 0, 100);
    EXPECT_EQ(doc.selectedText(), "line one\nline two");
    doc.select(0, 0, 3);
    EXPECT_FALSE(doc.hasSelection());
    doc.clearSelection();
    EXPECT_EQ(doc.selectedText(), QString());
}

TEST_F(MarkdownDocumentTest, BadInputLaysOut) {
    MarkdownDocument doc(16);
    doc.setWidth(600);
    doc.setText(QString(200000, QLatin1Char('a')));
    EXPECT_GT(doc.height(), 100) << "a long word wraps anywhere";
    QString nested;
    for (int i = 0; i < 300; ++i) nested += QString(i * 2, QLatin1Char(' ')) + "- item\n";
    doc.setText(nested);
    EXPECT_EQ(doc.blocks().size(), 300u);
    doc.setText("```\nunclosed\n" + QString(50000, QLatin1Char('*')) + "[[[[`");
    EXPECT_EQ(doc.blocks().size(), 1u);
}

// A long document that defers lays out only what it is asked for, and once
// asked for everything it is laid out exactly as one that does not defer.
TEST_F(MarkdownDocumentTest, DeferredDocumentLaysOutWhatIsAskedFor) {
    QString text;
    for (int i = 0; text.size() <= MarkdownDocument::kDeferChars; ++i) {
        text += QStringLiteral("Абзац %1 с **жирным** словом и [ссылкой](https://tavlen.example/%1), "
                               "достаточно длинный, чтобы перенестись на несколько строк колонки.\n\n")
                    .arg(i);
        if (i % 40 == 0) text += QStringLiteral("```cpp\nint x%1 = %1;\nreturn x%1;\n```\n\n").arg(i);
        if (i % 50 == 0) text += QStringLiteral("## Раздел %1\n\n- пункт\n- ещё пункт\n\n---\n\n").arg(i);
    }
    text += QStringLiteral("Последний абзац.");
    MarkdownDocument whole(16);
    whole.setWidth(600);
    whole.setText(text);
    ASSERT_EQ(whole.waiting(), 0u) << "a document that does not defer lays out everything";

    MarkdownDocument doc(16);
    doc.setDeferred(true);
    doc.setWidth(600);
    doc.setText(text);
    const std::vector<MarkdownBlock> all = doc.blocks();
    ASSERT_EQ(all, MarkdownParser::parse(text)) << "the stretches let go read their blocks again as they were";
    const size_t blocks = all.size();
    ASSERT_GT(blocks, 500u);
    ASSERT_EQ(doc.blockCount(), blocks);
    EXPECT_LE(doc.heldStretches(), MarkdownDocument::kHeld + 1) << "a few stretches keep their blocks";
    const auto rules =
        std::count_if(all.begin(), all.end(), [](const MarkdownBlock& b) { return b.kind == MarkdownBlock::Kind::rule; });
    EXPECT_GE(doc.waiting(), blocks - 1 - size_t(rules)) << "only the last block (and the rules) are laid out";
    EXPECT_LE(doc.waiting(), blocks - 1);
    EXPECT_EQ(doc.blockRect(blocks - 1).height(), whole.blockRect(blocks - 1).height());
    EXPECT_GT(doc.height(), whole.height() * 0.5) << "the estimate is of the right size";
    EXPECT_LT(doc.height(), whole.height() * 2);
    // Waiting blocks answer no pointer; laid out ones do.
    const QPointF inThird = doc.blockRect(3).center();
    EXPECT_EQ(doc.hit(inThird).block, -1);
    EXPECT_EQ(doc.linkAt(inThird), QString());

    // A range in the middle: the blocks reaching into it are laid out; the
    // end below it moves by what changed above it.
    const qreal mid = doc.height() / 2;
    const qreal lastTop = doc.blockRect(blocks - 1).top();
    const qreal shift = doc.layoutRange(mid - 300, mid, lastTop);
    EXPECT_LT(doc.waiting(), blocks - 1);
    EXPECT_NEAR(doc.blockRect(blocks - 1).top(), lastTop + shift, 0.01);
    for (size_t i = 0; i < blocks; ++i) {
        const QRectF r = doc.blockRect(i);
        if (r.bottom() >= mid - 300 && r.top() < mid && all[i].kind == MarkdownBlock::Kind::para)
            EXPECT_GE(doc.hit(r.center()).block, 0) << "block " << i << " in the range is laid out";
    }
    // A block in the range stays where the content above it puts it as
    // what is above is laid out, however far.
    const size_t kept = doc.blockAt(mid - 150);
    const qreal keptTop = doc.blockRect(kept).top();
    const qreal moved = doc.layoutRange(mid / 4, mid / 4 + 600, keptTop);
    EXPECT_NEAR(doc.blockRect(kept).top(), keptTop + moved, 0.01);

    // Laid out everywhere, a part at a time: every block is where a whole
    // layout puts it, and the document as high.
    doc.layoutRange(-1e9, 1e9, 0);
    EXPECT_NEAR(doc.height(), whole.height(), 0.01);
    for (size_t i = 0; i < blocks; ++i) {
        const QRectF want = whole.blockRect(i);
        doc.layoutRange(want.top(), want.bottom() + 1, 0);
        ASSERT_NEAR(doc.blockRect(i).top(), want.top(), 0.01) << "block " << i;
        ASSERT_NEAR(doc.blockRect(i).height(), want.height(), 0.01) << "block " << i;
    }
    EXPECT_LE(doc.heldStretches(), MarkdownDocument::kHeld + 2);
    // A block read again answers the pointer as it did: its link is there.
    size_t linked = blocks / 3;
    while (!all[linked].text.contains(QStringLiteral("](https://"))) ++linked;
    doc.layoutRange(whole.blockRect(linked).top(), whole.blockRect(linked).bottom(), 0);
    QString link;
    for (qreal x = 0; x < 600 && link.isEmpty(); x += 4)
        for (qreal y = 5; y < whole.blockRect(linked).height() && link.isEmpty(); y += 10)
            if (!whole.linkAt(whole.blockRect(linked).topLeft() + QPointF(x, y)).isEmpty()) {
                link = doc.linkAt(doc.blockRect(linked).topLeft() + QPointF(x, y));
                EXPECT_EQ(link, whole.linkAt(whole.blockRect(linked).topLeft() + QPointF(x, y)));
            }
    EXPECT_TRUE(link.startsWith(QStringLiteral("https://tavlen.example/"))) << qPrintable(link);

    // A new width estimates again; a document that grows short lays out all.
    doc.setWidth(400);
    EXPECT_GT(doc.waiting(), blocks / 2);
    doc.setText(text.left(2000));
    EXPECT_EQ(doc.waiting(), 0u);
}

// A long answer streamed into a document that defers, in every shape and
// as one paragraph of markup (also with an opener that never closes), is
// held as a few stretches, and the stretches let go read their blocks
// again as a whole parse gives them, from marks at line starts and inside
// one endless line alike.
TEST_F(MarkdownDocumentTest, AStreamedAnswerOfEveryShapeReadsAgainAsAWholeParse) {
    std::vector<std::pair<std::string, QString>> texts;
    for (const AnswerShape& shape : kAnswerShapes) texts.emplace_back(shape.name, answerOfShape(shape, 200'000));
    const QString marked = QStringLiteral("слово **жирное** и `код` и [ссылка](https://tavlen.example/a) _так_ ");
    texts.emplace_back("markup", marked.repeated(200'000 / int(marked.size())));
    texts.emplace_back("unclosed", "**" + marked.repeated(200'000 / int(marked.size())));
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        MarkdownDocument doc(16);
        doc.setDeferred(true);
        doc.setWidth(600);
        for (qsizetype at = 0; at < text.size(); at += 7919) doc.setText(text.first(at), true);
        doc.setText(text, true);
        EXPECT_LE(doc.heldStretches(), MarkdownDocument::kHeld + 1);
        ASSERT_EQ(doc.blocks(), MarkdownParser::parse(text));
    }
}

TEST_F(MarkdownDocumentTest, RendersBothThemes) {
    const ThemeGuard themeBack;
    const QString text = QStringLiteral(
        "## Разбор ответа\n\n"
        "Используйте **unknown** вместо `any` и проверяйте форму данных перед использованием. "
        "Подробнее в [документации](https://tavlen.example/docs); *курсив* и ~~зачёркнутое~~.\n\n"
        "```ts\nexport function parse(raw: string): unknown {\n  try {\n    return JSON.parse(raw) // may throw\n"
        "  } catch {\n    return null\n  }\n}\n```\n\n"
        "- `unknown` заставляет проверить тип\n- для сложных схем подойдёт zod\n  - вложенный пункт\n"
        "10. десятый пункт\n\n> Цитата в две\n> строки\n\n---\n\nКонец.");
    for (const char* theme : {"dark", "light"}) {
        qputenv("TAVLEN_THEME", theme);
        Theme::instance().apply();
        for (int width : {720, 420}) {
            MarkdownDocument doc(16);
            doc.setWidth(width - 40);
            doc.setText(text);
            doc.select(1, 0, 10);
            QImage img(width, int(doc.height()) + 40, QImage::Format_ARGB32_Premultiplied);
            img.fill(T::bg());
            QPainter p(&img);
            doc.paint(&p, QPointF(20, 20));
            p.end();
            const QString file = shotsDir() + QStringLiteral("/markdown_%1_%2.png").arg(theme).arg(width);
            EXPECT_TRUE(img.save(file)) << file.toStdString();
            // Something was drawn in the text colour near the top-left.
            bool inked = false;
            for (int y = 20; y < 60 && !inked; ++y)
                for (int x = 20; x < 200 && !inked; ++x) inked = img.pixelColor(x, y) != QColor(T::bg());
            EXPECT_TRUE(inked);
        }
    }
}

}  // namespace
