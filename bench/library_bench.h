#pragma once
// What the picture library's benchmarks share: a library of many pictures
// written straight to disk, and a window that holds its page.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVBoxLayout>

#include "design/breakpoints.h"
#include "design/menus.h"
#include "library/library_page.h"
#include "state/store.h"

// Writes `n` pictures with the bytes `picture` into `folder`, and their index,
// newest last; a third of them were made in a chat.
inline void writeLibrary(const QString& folder, int n, const QByteArray& picture) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QJsonArray index;
    for (int i = 0; i < n; ++i) {
        const QString file = QStringLiteral("p%1.png").arg(i);
        QFile out(folder + "/" + file);
        out.open(QIODevice::WriteOnly);
        out.write(picture);
        QJsonObject entry{{"id", QStringLiteral("p%1").arg(i)},
                          {"prompt", QStringLiteral("Картинка номер %1").arg(i)},
                          {"file", file},
                          {"createdAt", double(i)}};
        if (i % 3 == 0) {
            entry.insert("chatId", QStringLiteral("c%1").arg(i));
            entry.insert("chatTitle", QStringLiteral("Чат %1").arg(i));
        }
        index.append(entry);
    }
    QFile out(folder + "/index.json");
    out.open(QIODevice::WriteOnly);
    out.write(QJsonDocument(index).toJson(QJsonDocument::Compact));
}

// The library page in a window 1,180 wide, shown.
struct LibraryWindow {
    explicit LibraryWindow(tavlen::Store& store) {
        window.resize(1180, 780);
        auto* col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        tavlen::Breakpoints::set(&window, 1180);
        page = new tavlen::LibraryPage(store, menus, &window);
        col->addWidget(page);
        window.show();
        QApplication::processEvents();
    }
    tavlen::Menus menus;
    QWidget window;
    tavlen::LibraryPage* page;
};
