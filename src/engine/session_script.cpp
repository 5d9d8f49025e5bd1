#include "engine/session_script.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>
#include <QStringList>
#include <QStringDecoder>
#include <QThread>
#include <QPromise>
#include <QUtf8StringView>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/reader_engine.h"

namespace tavlen {
namespace {

// Runs `fn` on the pool and hands its result to the future, then runs
// `after` there. Unlike a concurrent run, nobody can take the task over: a
// caller that waits on the future never runs it on its own thread, where the
// engine does not live.
template <typename T, typename F, typename A>
QFuture<T> onScriptThread(QThreadPool& pool, F fn, A after) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    pool.start([promise, fn = std::move(fn), after = std::move(after)]() mutable {
        promise->addResult(fn());
        promise->finish();
        after();
    });
    return future;
}

// Lines are read in pieces of this size and handed to the script in batches
// of this many lines, so that neither the file nor its text is held whole.
constexpr qint64 kReadPiece = 1 << 20;
constexpr qsizetype kBatchLines = 2000;

// White space to a JSON parser: a line of nothing else is no value.
bool jsonBlank(QByteArrayView line) {
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

// Takes out the lines of nothing but white space, each with its line break,
// in place. Neither reading of the script can tell: to its JSON parser they
// are white space between two values (a line break inside a string is no
// JSON either way), and its line reading skips them. A blank first line
// leaves its break, so that what starts the text (a byte-order mark the
// reading drops, or not) stays as it was. Without it, a text of blank lines
// made the script split and test every one of them.
void dropBlankLines(QByteArray& bytes) {
    const qsizetype size = bytes.size();
    qsizetype out = 0;
    char* const data = bytes.data();
    for (qsizetype at = 0; at < size;) {
        const char* const found = static_cast<const char*>(memchr(data + at, '\n', size_t(size - at)));
        const qsizetype next = found ? found - data + 1 : size;
        if (!jsonBlank(QByteArrayView(data + at, next - at))) {
            if (out != at) memmove(data + out, data + at, size_t(next - at));
            out += next - at;
        } else if (at == 0 && found) {
            data[out++] = '\n';
        }
        at = next;
    }
    bytes.truncate(out);
}

// The text that goes whole to the script: the bytes without their blank
// lines, decoded. A file's decoding drops one byte-order mark that starts it
// (`dropMark`); a text handed over as such keeps its own.
QString wholeText(QByteArray bytes, bool dropMark) {
    dropBlankLines(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           dropMark ? QStringDecoder::Flag::Default : QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// The lines of a JSON-lines file, read, checked and split on a thread of
// its own and handed over in batches, a few at most waiting at a time.
class LineFeed {
public:
    enum class End { lines, whole, notText, unreadable, tooLarge };

    LineFeed(QIODevice& in, bool decoderBom, qint64 limit)
        : in_(in), decoderBom_(decoderBom), limit_(limit), thread_([this] { split(); }) {}

    ~LineFeed() {
        stop();
        thread_.join();
    }

    // The next batch, or nothing once the lines have ended (end() tells how).
    std::optional<QStringList> next() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !ready_.empty() || ended_; });
        if (ready_.empty()) return std::nullopt;
        QStringList batch = std::move(ready_.front());
        ready_.pop_front();
        changed_.notify_all();
        return batch;
    }

    // How the lines ended; call once next() has given nothing.
    End end() const {
        std::lock_guard lock(mutex_);
        return end_;
    }

    // Nothing more is wanted: the thread stops at its next line.
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

private:
    static constexpr size_t kWaiting = 4;

    enum class Row { next, whole, notText };

    // False once nobody wants more.
    bool hand(QStringList& batch) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ready_.size() < kWaiting || stopped_; });
        if (stopped_) return false;
        if (!batch.isEmpty()) ready_.push_back(std::move(batch));
        batch = QStringList();
        changed_.notify_all();
        return true;
    }

    void finish(End end) {
        std::lock_guard lock(mutex_);
        end_ = end;
        ended_ = true;
        changed_.notify_all();
    }

    Row row(QByteArrayView line, QStringList& batch) {
        if (!QUtf8StringView(line).isValidUtf8()) return Row::notText;
        // A line of white space is no value and no bad line either: the
        // script would only fail to parse it, which costs as much as a
        // line of data.
        if (jsonBlank(line)) return Row::next;
        if (!started_) {
            started_ = true;
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), line.size()));
            if (doc.isNull()) return Row::whole;
        } else {
            moreAfterFirst_ = true;
        }
        // The script parses each line itself, with the parser and the rules
        // of its whole-text reading; a byte-order mark that starts a line
        // stays in its text, as it does in the whole text.
        batch.append(lineText_.decode(line));
        return Row::next;
    }

    void split() {
        QByteArray pending;
        QStringList batch;
        qint64 total = 0;
        bool atStart = true;
        // How far the pending bytes are known to hold no line break: a long
        // line is searched once, not again with every piece read.
        qsizetype searched = 0;
        for (bool end = false; !end;) {
            const qsizetype had = pending.size();
            pending.resize(had + kReadPiece);
            const qint64 got = in_.read(pending.data() + had, kReadPiece);
            if (got < 0) return finish(End::unreadable);
            pending.resize(had + got);
            total += got;
            if (total > limit_) return finish(End::tooLarge);
            end = got == 0;
            qsizetype from = 0;
            if (atStart && (pending.size() >= 6 || end)) {
                atStart = false;
                // The decoder drops one byte-order mark and the script one more.
                for (int marks = decoderBom_ ? 2 : 1; marks > 0 && pending.mid(from).startsWith("\xEF\xBB\xBF");
                     --marks)
                    from += 3;
            }
            if (atStart) continue;
            for (;;) {
                const qsizetype nl = pending.indexOf('\n', std::max(from, searched));
                if (nl < 0 && !end) {
                    searched = pending.size();
                    break;
                }
                const qsizetype stop = nl < 0 ? pending.size() : nl;
                switch (row(QByteArrayView(pending).sliced(from, stop - from), batch)) {
                    case Row::next:
                        break;
                    case Row::whole:
                        return finish(End::whole);
                    case Row::notText:
                        return finish(End::notText);
                }
                if (batch.size() >= kBatchLines && !hand(batch)) return finish(End::lines);
                from = stop + 1;
                if (nl < 0) break;
            }
            from = std::min(from, pending.size());
            pending.remove(0, from);
            searched = std::max<qsizetype>(0, searched - from);
        }
        if (!hand(batch)) return finish(End::lines);
        // One JSON document on one line goes whole to the script. Nothing
        // but white space is read as lines: no line, and so no chat.
        finish(started_ && !moreAfterFirst_ ? End::whole : End::lines);
    }

    QIODevice& in_;
    const bool decoderBom_;
    const qint64 limit_;
    // Touched by the splitting thread only.
    QStringDecoder lineText_{QStringDecoder::Utf8,
                             QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    bool started_ = false;
    bool moreAfterFirst_ = false;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QStringList> ready_;
    bool stopped_ = false;
    bool ended_ = false;
    End end_ = End::lines;
    // Last: it starts once everything above is made.
    std::thread thread_;
};

}  // namespace

SessionScript::SessionScript(QString source, QString modulePath)
    : source_(std::move(source)), modulePath_(modulePath.isEmpty() ? SessionScript::modulePath() : std::move(modulePath)) {
    // One thread that never retires: the engine belongs to it for good.
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
}

SessionScript::~SessionScript() {
    // The engine is deleted on its own thread before that thread ends. Its
    // module stays loaded: the script engine's libraries are not made to be
    // let go while the process runs.
    ReaderEngine* engine = engine_;
    pool_.start([engine] { delete engine; });
    pool_.waitForDone();
}

namespace {
SessionScript* sharedHost = nullptr;
}  // namespace

SessionScript& SessionScript::shared() {
    // Kept until the application object goes, which deletes it as its last
    // step: the engine's thread must not outlive the application, and an
    // engine left behind at exit would hold its whole heap to the end.
    if (!sharedHost) {
        sharedHost = new SessionScript(builtInSource());
        qAddPostRoutine([] {
            delete sharedHost;
            sharedHost = nullptr;
        });
    }
    return *sharedHost;
}

void SessionScript::replaceSharedForTests(const QString& modulePath) {
    SessionScript& old = shared();
    sharedHost = new SessionScript(builtInSource(), modulePath);
    delete &old;
}

QString SessionScript::builtInSource() {
    QFile f(QStringLiteral(":/resources/import/session_reader.js"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

QString SessionScript::modulePath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libtavlen_reader_engine.so");
}

QFuture<QList<ImportedChat>> SessionScript::parse(QString text) {
    return onScriptThread<QList<ImportedChat>>(
        pool_, [this, text = std::move(text)] { return parseHere(text); }, [this] { collectAfterParse(); });
}

QFuture<ParsedFile> SessionScript::parseFile(QString path) {
    return onScriptThread<ParsedFile>(
        pool_, [this, path = std::move(path)] { return parseFileHere(path); }, [this] { collectAfterParse(); });
}

void SessionScript::collectAfterParse() {
    // Strings of the last file are not kept alive until the next one. Freeing
    // a large file's values takes a while, so it is done once the caller has
    // its records, not before.
    if (engine_) engine_->collectGarbage();
}

bool SessionScript::makeEngine() {
    if (!made_) {
        made_ = true;
        // Only the one file beside the program, by its whole path, through
        // the system's loader: Qt's would first try other names in folders
        // below it ("haswell/liblib…"), a file the program never meant.
        void* module = dlopen(QFile::encodeName(modulePath_).constData(), RTLD_NOW | RTLD_LOCAL);
        const auto make =
            module ? reinterpret_cast<MakeReaderEngine>(dlsym(module, kMakeReaderEngine)) : MakeReaderEngine(nullptr);
        if (!make) {
            // The loader's words are for the log; the user is told in ours.
            const char* why = dlerror();
            qWarning("[tavlen] the session reader's module did not load from %s: %s", qUtf8Printable(modulePath_),
                     why ? why : "no entry point");
            return false;
        }
        engine_ = make();
        if (engine_) engine_->load(source_, QStringLiteral("session_reader.js"));
    }
    return engine_ != nullptr;
}

QList<ImportedChat> SessionScript::parseHere(const QString& text) {
    if (!makeEngine()) return {};
    QByteArray bytes = text.toUtf8();
    {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        if (std::optional<ParsedFile> r = readLines(in, false, std::numeric_limits<qint64>::max())) return r->records;
    }
    return parseWhole(wholeText(std::move(bytes), false));
}

QList<ImportedChat> SessionScript::parseWhole(const QString& text) {
    if (!makeEngine()) return {};
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    // The records as values: the engine's own JSON writer is many times
    // slower than ours.
    if (engine_->has(QStringLiteral("records"))) return records(engine_->call(QStringLiteral("records"), text, now));

    QVariant result = engine_->call(QStringLiteral("parse"), text, now);
    if (result.typeId() != QMetaType::QString) return {};
    const QByteArray json = result.toString().toUtf8();
    result = QVariant();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return {};
    QList<ImportedChat> out;
    const QJsonArray list = doc.array();
    out.reserve(list.size());
    for (const QJsonValue& v : list) {
        if (!v.isObject()) return {};
        out.append(ImportedChat::fromObject(v.toObject()));
    }
    return out;
}

std::optional<ParsedFile> SessionScript::readLines(QIODevice& in, bool decoderBom, qint64 limit) {
    if (!engine_->has(QStringLiteral("readLines"))) return std::nullopt;

    // Reading, checking and splitting the lines runs on a thread of its own
    // while the script parses the batches before: the engine's thread then
    // does nothing but run the script.
    LineFeed feed(in, decoderBom, limit);
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    bool failed = !engine_->beginLines(now);
    while (std::optional<QStringList> batch = feed.next()) {
        if (failed) continue;
        failed = !engine_->addLines(*batch);
        if (failed) feed.stop();
    }
    // The reader is let go on every way out, as the script's values it holds
    // are only freed with it.
    struct Drop {
        ReaderEngine* engine;
        ~Drop() { engine->dropLines(); }
    } drop{engine_};

    ParsedFile r;
    switch (feed.end()) {
        case LineFeed::End::lines:
            break;
        case LineFeed::End::whole:
            return std::nullopt;
        case LineFeed::End::notText:
            r.outcome = ParsedFile::Outcome::notText;
            return r;
        case LineFeed::End::unreadable:
            r.outcome = ParsedFile::Outcome::unreadable;
            return r;
        case LineFeed::End::tooLarge:
            r.outcome = ParsedFile::Outcome::tooLarge;
            return r;
    }
    if (!failed) r.records = records(engine_->finishLines());
    r.outcome = r.records.isEmpty() ? ParsedFile::Outcome::noChats : ParsedFile::Outcome::read;
    return r;
}

QList<ImportedChat> SessionScript::records(const QVariant& list) {
    // Anything but an array (a failed call gives nothing) holds no records.
    if (list.typeId() != QMetaType::QVariantList) return {};
    QList<ImportedChat> out;
    out.reserve(list.toList().size());
    for (const QVariant& v : *static_cast<const QVariantList*>(list.constData())) {
        if (v.typeId() != QMetaType::QVariantMap) return {};
        out.append(ImportedChat::fromVariant(*static_cast<const QVariantMap*>(v.constData())));
    }
    return out;
}

ParsedFile SessionScript::parseFileHere(const QString& path) {
    ParsedFile r;
    QFileInfo info(path);
    if (info.exists() && info.size() > maxFileBytes) {
        r.outcome = ParsedFile::Outcome::tooLarge;
        return r;
    }
    QFile f(path);
    // Only regular files: a pipe or a device dropped by mistake would block
    // the reader's thread or never end.
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
        r.outcome = ParsedFile::Outcome::unreadable;
        return r;
    }
    if (!makeEngine()) {
        r.outcome = ParsedFile::Outcome::noEngine;
        return r;
    }
    if (std::optional<ParsedFile> lines = readLines(f, true, maxFileBytes)) return *lines;
    if (!f.seek(0)) {
        r.outcome = ParsedFile::Outcome::unreadable;
        return r;
    }
    // Read at most one byte past the limit, so that a file that grew, or a
    // device that never ends, is caught without reading it whole.
    QByteArray bytes = f.read(maxFileBytes + 1);
    if (f.error() != QFileDevice::NoError) {
        r.outcome = ParsedFile::Outcome::unreadable;
        return r;
    }
    f.close();
    if (bytes.size() > maxFileBytes) {
        r.outcome = ParsedFile::Outcome::tooLarge;
        return r;
    }
    // The check of the batched reading, over the whole file: a file cut
    // inside its last character is no text either.
    if (!QUtf8StringView(bytes).isValidUtf8()) {
        r.outcome = ParsedFile::Outcome::notText;
        return r;
    }
    const QString text = wholeText(std::move(bytes), true);
    r.records = parseWhole(text);
    r.outcome = r.records.isEmpty() ? ParsedFile::Outcome::noChats : ParsedFile::Outcome::read;
    return r;
}

}  // namespace tavlen
