#include "engine/session_script.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QThread>
#include <QPromise>

namespace tavlen {
namespace {

// Runs `fn` on the pool and hands its result to the future. Unlike a
// concurrent run, nobody can take the task over: a caller that waits on the
// future never runs it on its own thread, where the engine does not live.
template <typename T, typename F>
QFuture<T> onScriptThread(QThreadPool& pool, F fn) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    pool.start([promise, fn = std::move(fn)]() mutable {
        promise->addResult(fn());
        promise->finish();
    });
    return future;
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
    return onScriptThread<QList<QJsonObject>>(pool_, [this, text = std::move(text)] { return parseHere(text); });
}

QFuture<ParsedFile> SessionScript::parseFile(QString path) {
    return onScriptThread<ParsedFile>(pool_, [this, path = std::move(path)] { return parseFileHere(path); });
}

QList<QJsonObject> SessionScript::parseHere(const QString& text) {
    if (!made_) {
        made_ = true;
        engine_ = new QJSEngine;
        // The evaluation's result is not looked at: a script that failed to
        // load simply leaves no `TavlenSessions`, and every parse gives nothing.
        engine_->evaluate(source_, QStringLiteral("session_reader.js"));
    }
    if (!engine_ || engine_->thread() != QThread::currentThread()) return {};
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
    // Strings of the last file are not kept alive until the next one.
    engine_->collectGarbage();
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
    r.records = parseHere(text);
    r.outcome = r.records.isEmpty() ? ParsedFile::Outcome::noChats : ParsedFile::Outcome::read;
    return r;
}

}  // namespace tavlen
