#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace tavlen {

// The script engine under the session reader. It is built as a module of its
// own (libtavlen_reader_engine.so, beside the program) and loaded on the
// first read, so that a start, which reads no session, never loads the
// script engine's libraries. Made, called and deleted on one thread only.
//
// Every call that runs script code reports whether it threw, and clears the
// error for the next call. Values come back in the engine's variant form: an
// array as a QVariantList, an object as a QVariantMap, sharing the strings'
// data instead of copying them.
class ReaderEngine {
public:
    virtual ~ReaderEngine() = default;

    // Evaluates the reader script. Its result is not looked at: a script
    // that failed to load simply leaves no reader, and every read gives nothing.
    virtual void load(const QString& source, const QString& fileName) = 0;
    // Whether the reader has a function of this name.
    virtual bool has(const QString& name) = 0;
    // Calls the reader's function with a text and a time; an invalid value
    // when it threw.
    virtual QVariant call(const QString& name, const QString& text, double now) = 0;

    // A reader of lines, made by the reader's `readLines(now)`; false when
    // that threw or the reader it gave cannot take lines.
    virtual bool beginLines(double now) = 0;
    // Hands one batch of lines to the reader; false when it threw.
    virtual bool addLines(const QStringList& lines) = 0;
    // The reader's records, and the reader let go; an invalid value when it
    // threw. `dropLines` lets it go without asking.
    virtual QVariant finishLines() = 0;
    virtual void dropLines() = 0;

    // Frees what the last read left behind.
    virtual void collectGarbage() = 0;
};

// The module's one entry point; the caller owns what it gives.
using MakeReaderEngine = ReaderEngine* (*)();
inline constexpr const char* kMakeReaderEngine = "tavlen_make_reader_engine";

}  // namespace tavlen
