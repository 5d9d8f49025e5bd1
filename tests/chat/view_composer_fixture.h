#pragma once
// A composer, docked or embedded, in a window of a chosen width, on a store
// in its own temporary folder; helpers to wait for work handed back from a
// worker thread.
#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <functional>

#include "chat/composer.h"
#include "design/breakpoints.h"
#include "design/menu_layer.h"
#include "design/menus.h"
#include "shell/shell_fixture.h"

using namespace tavlen;

class ComposerFixture : public ShellFixture {
protected:
    // A window `width` wide holding `child`, with the menu layer on top.
    struct Host {
        QWidget root;
        Menus menus;
        MenuLayer* layer = nullptr;
        explicit Host(int width, int height = 640) {
            root.resize(width, height);
            Breakpoints::set(&root, width);
        }
        void finish() {
            layer = new MenuLayer(menus, &root);
            layer->setGeometry(root.rect());
            root.show();
            settle();
        }
    };

    // A composer placed at `geometry` in `host`, shown.
    Composer* place(Host& host, const QRect& geometry, bool embedded = false) {
        auto* composer = new Composer(*store, host.menus, embedded, &host.root);
        composer->setGeometry(geometry);
        host.finish();
        return composer;
    }

    static bool waitUntil(const std::function<bool()>& done, int ms = 30000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    QString file(const QString& name, const QByteArray& data) {
        const QString path = files.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path;
    }
    static QByteArray png(int w = 8, int h = 8) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray out;
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        return out;
    }

    QTemporaryDir files;
};
