#pragma once
// Shared helpers of the session import tests: fixture files, the reader
// script run through its real host, and the reader's id hash written out
// independently from its definition, to check ids against.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "engine/session_script.h"
#include "support/source_dir.h"

using namespace tavlen;

inline QByteArray fixtureBytes(const QString& name) {
    QFile f(sourceDir() + "/tests/import/fixtures/" + name);
    if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "missing fixture " << name.toStdString();
    return f.readAll();
}

inline QString fixtureText(const QString& name) {
    return QString::fromUtf8(fixtureBytes(name));
}

// Records read member by member, their messages decoded.
inline QList<QJsonObject> objects(const QList<ImportedChat>& records) {
    QList<QJsonObject> out;
    for (const ImportedChat& r : records) out.append(r.object());
    return out;
}

inline QList<QJsonObject> readSessions(const QString& text) {
    return objects(SessionScript::shared().parse(text).result());
}

inline QJsonObject obj(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Two 32-bit accumulators over the UTF-16 units, written in base 36.
inline QString sessionHash(const QString& s) {
    quint32 a = 0x811c9dc5u, b = 0x01000193u;
    for (QChar c : s) {
        a = (a ^ c.unicode()) * 0x01000193u;
        b = (b ^ c.unicode()) * 0x5bd1e995u;
    }
    return QString::number(a, 36) + QString::number(b, 36);
}

inline QJsonObject message(const QJsonObject& record, int i) {
    return record["messages"].toArray()[i].toObject();
}
