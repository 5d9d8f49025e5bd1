#pragma once
// Answers of the shapes a long reply takes, at any length: one endless
// paragraph, short paragraphs, one code block, a table, a list, a quote,
// and one code line without end. `start` opens the answer (a fence, a
// table's head) and `piece` is what the answer goes on with, so an answer
// that grows keeps its shape. The tests and the benchmarks share them.
#include <QString>

namespace tavlen {

struct AnswerShape {
    const char* name;
    const char* start;
    const char* piece;
};

inline constexpr AnswerShape kAnswerShapes[] = {
    {"paragraph", "", "Слово за словом, a word after a word, "},
    {"short_paragraphs", "", "Короткий абзац ответа, в одну строку.\n\n"},
    {"code_block", "```python\n", "    total = sum(x * 0x10 for x in range(1_000))  # step\n"},
    {"table", "| a | b | c |\n|---|---|---|\n", "| ячейка 1 | cell two | 3.14 |\n"},
    {"list", "", "- пункт списка\n"},
    {"quote", "", "> строка цитаты\n"},
    {"code_line", "```js\n", "var a=[1,2];"},
};

// `chars` characters of the shape: its start, then its piece again and again.
inline QString answerOfShape(const AnswerShape& shape, qsizetype chars, bool withStart = true) {
    const QString piece = QString::fromUtf8(shape.piece);
    QString out = withStart ? QString::fromUtf8(shape.start) : QString();
    out.reserve(chars + piece.size());
    while (out.size() < chars) out += piece;
    out.truncate(chars);
    return out;
}

}  // namespace tavlen
