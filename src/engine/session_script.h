#pragma once
#include <QFuture>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <memory>
#include <optional>

#include "engine/imported_chat.h"

class QIODevice;

namespace tavlen {

// What reading one session file gave.
struct ParsedFile {
    enum class Outcome { read, tooLarge, unreadable, notText, noChats, noEngine };
    Outcome outcome = Outcome::noChats;
    QList<ImportedChat> records;
};

class ReaderEngine;

// The host of the session-reader script. A JavaScript engine lives on the
// thread that made it, so the host keeps one thread of its own: the engine is
// loaded (engine/reader_engine.h) and made there on the first parse, the
// script is evaluated once, and every parse after that runs on the same
// thread, one at a time. When the engine's module cannot be loaded, every
// file's read says so (`Outcome::noEngine`) and nothing else happens. A file's text is
// handed to the script's `parse` as an argument, never spliced into code.
//
// A JSON-lines file is read in pieces instead: the host splits the lines and
// hands their texts, batch by batch as they are read, to a reader that the
// script's `readLines` makes, which parses them as `parse` would. Neither the
// text nor all of its lines are then held at once, and the records come back
// as values rather than as one long JSON text to decode.
// Every other text (one JSON document, or lines the host cannot tell apart
// from one) goes whole to the script: to `records`, which gives the records
// as values, or, for a script without it, to `parse`, whose JSON text is
// decoded here. Both ways check a file's bytes alike (valid UTF-8 to its last
// byte) and skip blank lines before the script sees them.
class SessionScript {
public:
    // Files larger than this are not read.
    static constexpr qint64 maxFileBytes = 157'286'400;

    // A host of the given script text (tests use their own), whose engine
    // comes from the module at `modulePath` (by default `modulePath()`).
    explicit SessionScript(QString source, QString modulePath = {});
    ~SessionScript();
    SessionScript(const SessionScript&) = delete;
    SessionScript& operator=(const SessionScript&) = delete;

    // The host of the built-in script, made on first use and kept for the run.
    static SessionScript& shared();
    // Tests give the shared host another module (empty: the one beside the
    // program); the host before is ended.
    static void replaceSharedForTests(const QString& modulePath);
    // The built-in script's text.
    static QString builtInSource();
    // Where the engine's module is looked for: beside the program (the build
    // folder holds it beside the program, the tests and the benchmarks).
    static QString modulePath();

    // The records of one file's text; every failure gives the empty list.
    QFuture<QList<ImportedChat>> parse(QString text);
    // Reads, checks and parses one file, all off the main thread.
    QFuture<ParsedFile> parseFile(QString path);

private:
    bool makeEngine();
    void collectAfterParse();
    QList<ImportedChat> parseHere(const QString& text);
    QList<ImportedChat> parseWhole(const QString& text);
    ParsedFile parseFileHere(const QString& path);
    // Reads JSON lines from `in` through the script's `readLines`; nothing
    // when the text must go whole to `parse` instead.
    std::optional<ParsedFile> readLines(QIODevice& in, bool decoderBom, qint64 limit);
    static QList<ImportedChat> records(const QVariant& result);

    QString source_;
    QString modulePath_;
    QThreadPool pool_;
    // Touched only on the pool's one thread.
    ReaderEngine* engine_ = nullptr;
    bool made_ = false;
};

}  // namespace tavlen
