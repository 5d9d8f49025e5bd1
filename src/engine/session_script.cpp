#include "engine/session_script.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>
#include <QStringList>
#include <QStringDecoder>
#include <QThread>
#include <QPromise>
#include <QUtf8StringView>
#include <limits>
#include <optional>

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

// The JSON value of a value the script gave, as the engine's variant form
// holds it. Members the script left undefined are dropped, as its JSON text
// would have left them out.
QJsonValue sessionJsonOf(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::QVariantMap: {
            QJsonObject o;
            const auto& map = *static_cast<const QVariantMap*>(v.constData());
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                if (it->isValid()) o.insert(it.key(), sessionJsonOf(*it));
            return o;
        }
        case QMetaType::QVariantList: {
            QJsonArray a;
            for (const QVariant& e : *static_cast<const QVariantList*>(v.constData())) a.append(sessionJsonOf(e));
            return a;
        }
        case QMetaType::QString:
            return *static_cast<const QString*>(v.constData());
        case QMetaType::Bool:
            return v.toBool();
        case QMetaType::Int:
        case QMetaType::Double:
            return v.toDouble();
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return QJsonValue(QJsonValue::Null);
        default:
            return QJsonValue::fromVariant(v);
    }
}

}  // namespace

SessionScript::SessionScript(QString source) : source_(std::move(source)) {
    // One thread that never retires: the engine belongs to it for good.
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
}

SessionScript::~SessionScript() {
    // The engine is deleted on its own thread before that thread ends.
    QJSEngine* engine = engine_;
    pool_.start([engine] { delete engine; });
    pool_.waitForDone();
}

SessionScript& SessionScript::shared() {
    // Never torn down: the engine's thread would have to outlive the
    // application object otherwise.
    static SessionScript* host = new SessionScript(builtInSource());
    return *host;
}

QString SessionScript::builtInSource() {
    QFile f(QStringLiteral(":/resources/import/session_reader.js"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

QFuture<QList<QJsonObject>> SessionScript::parse(QString text) {
    return onScriptThread<QList<QJsonObject>>(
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
    if (engine_ && engine_->thread() == QThread::currentThread()) engine_->collectGarbage();
}

bool SessionScript::makeEngine() {
    if (!made_) {
        made_ = true;
        engine_ = new QJSEngine;
        // The evaluation's result is not looked at: a script that failed to
        // load simply leaves no `TavlenSessions`, and every parse gives nothing.
        engine_->evaluate(source_, QStringLiteral("session_reader.js"));
    }
    return engine_ && engine_->thread() == QThread::currentThread();
}

QList<QJsonObject> SessionScript::parseHere(const QString& text) {
    if (!makeEngine()) return {};
    QByteArray bytes = text.toUtf8();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    if (std::optional<ParsedFile> r = readLines(in, false, std::numeric_limits<qint64>::max())) return r->records;
    return parseWhole(text);
}

QList<QJsonObject> SessionScript::parseWhole(const QString& text) {
    if (!makeEngine()) return {};
    const QJSValue sessions = engine_->globalObject().property(QStringLiteral("TavlenSessions"));
    const QJSValue fn = sessions.property(QStringLiteral("parse"));
    if (!fn.isCallable()) return {};
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    QJSValue result = fn.call({QJSValue(text), QJSValue(now)});
    // A thrown error must not linger into the next call.
    if (result.isError() || engine_->hasError()) {
        engine_->catchError();
        return {};
    }
    if (!result.isString()) return {};
    const QByteArray json = result.toString().toUtf8();
    result = QJSValue();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return {};
    QList<QJsonObject> out;
    const QJsonArray list = doc.array();
    out.reserve(list.size());
    for (const QJsonValue& v : list) {
        if (!v.isObject()) return {};
        out.append(v.toObject());
    }
    return out;
}

std::optional<ParsedFile> SessionScript::readLines(QIODevice& in, bool decoderBom, qint64 limit) {
    const QJSValue sessions = engine_->globalObject().property(QStringLiteral("TavlenSessions"));
    const QJSValue fn = sessions.property(QStringLiteral("readLines"));
    if (!fn.isCallable()) return std::nullopt;

    ParsedFile r;
    QByteArray pending;
    qint64 total = 0;
    bool atStart = true;
    // Whether the first line that is not blank to a JSON parser holds a whole
    // object or list, and whether anything but white space follows it: only
    // then can the text not be one JSON document, and only then is it read
    // line by line here.
    bool started = false;
    bool moreAfterFirst = false;

    // Batches go to the script as they fill, so that neither the file's text
    // nor all of its lines are ever held at once.
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    QJSValue reader = fn.call({QJSValue(now)});
    const QJSValue add = reader.property(QStringLiteral("add"));
    const QJSValue finish = reader.property(QStringLiteral("finish"));
    bool failed = scriptFailed(reader) || !add.isCallable() || !finish.isCallable();
    QStringList batch;
    auto flush = [&] {
        if (batch.isEmpty() || failed) return;
        failed = scriptFailed(add.call({engine_->toScriptValue(batch)}));
        batch.clear();
    };

    enum class Row { next, whole, notText };
    auto row = [&](QByteArrayView line) -> Row {
        if (!QUtf8StringView(line).isValidUtf8()) return Row::notText;
        if (!started) {
            if (jsonBlank(line)) return Row::next;
            started = true;
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), line.size()));
            if (doc.isNull()) return Row::whole;
        } else if (!moreAfterFirst && !jsonBlank(line)) {
            moreAfterFirst = true;
        }
        // The script parses each line itself, with the parser and the rules
        // of its whole-text reading.
        batch.append(QString::fromUtf8(line));
        if (batch.size() >= kBatchLines) flush();
        return Row::next;
    };

    for (bool end = false; !end;) {
        const qsizetype had = pending.size();
        pending.resize(had + kReadPiece);
        const qint64 got = in.read(pending.data() + had, kReadPiece);
        if (got < 0) {
            r.outcome = ParsedFile::Outcome::unreadable;
            return r;
        }
        pending.resize(had + got);
        total += got;
        if (total > limit) {
            r.outcome = ParsedFile::Outcome::tooLarge;
            return r;
        }
        end = got == 0;
        qsizetype from = 0;
        if (atStart && (pending.size() >= 6 || end)) {
            atStart = false;
            // The decoder drops one byte-order mark and the script one more.
            for (int marks = decoderBom ? 2 : 1; marks > 0 && pending.mid(from).startsWith("\xEF\xBB\xBF"); --marks)
                from += 3;
        }
        if (atStart) continue;
        for (;;) {
            const qsizetype nl = pending.indexOf('\n', from);
            if (nl < 0 && !end) break;
            const qsizetype stop = nl < 0 ? pending.size() : nl;
            switch (row(QByteArrayView(pending).sliced(from, stop - from))) {
                case Row::next:
                    break;
                case Row::whole:
                    return std::nullopt;
                case Row::notText:
                    r.outcome = ParsedFile::Outcome::notText;
                    return r;
            }
            from = stop + 1;
            if (nl < 0) break;
        }
        pending.remove(0, std::min(from, pending.size()));
    }
    // One JSON document on one line, or nothing but white space.
    if (!started || !moreAfterFirst) return std::nullopt;
    flush();
    if (!failed) r.records = records(finish.call());
    reader = QJSValue();
    r.outcome = r.records.isEmpty() ? ParsedFile::Outcome::noChats : ParsedFile::Outcome::read;
    return r;
}

bool SessionScript::scriptFailed(const QJSValue& result) {
    // A thrown error must not linger into the next call.
    if (result.isError() || engine_->hasError()) {
        engine_->catchError();
        return true;
    }
    return false;
}

QList<QJsonObject> SessionScript::records(const QJSValue& result) {
    if (scriptFailed(result) || !result.isArray()) return {};
    // The engine's own variant form is many times quicker to make than its
    // JSON form, and shares the strings' data instead of copying them.
    const QVariant list = result.toVariant();
    if (list.typeId() != QMetaType::QVariantList) return {};
    QList<QJsonObject> out;
    out.reserve(list.toList().size());
    for (const QVariant& v : *static_cast<const QVariantList*>(list.constData())) {
        if (v.typeId() != QMetaType::QVariantMap) return {};
        out.append(sessionJsonOf(v).toObject());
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
    if (!makeEngine()) return r;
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
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    bytes = QByteArray();
    if (decoder.hasError()) {
        r.outcome = ParsedFile::Outcome::notText;
        return r;
    }
    r.records = parseWhole(text);
    r.outcome = r.records.isEmpty() ? ParsedFile::Outcome::noChats : ParsedFile::Outcome::read;
    return r;
}

}  // namespace tavlen
