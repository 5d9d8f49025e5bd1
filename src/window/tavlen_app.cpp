#include "window/tavlen_app.h"

#include <QAction>
#include <QBuffer>
#include <QCloseEvent>
#include <QPointer>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QGuiApplication>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>
#include <cmath>

#include "window/app_root.h"
#include "service/paths.h"
#include "design/anim.h"
#include "design/face.h"
#include "state/store.h"

namespace tavlen {

QSizeF TavlenApp::sizeFrom(const QString& text) {
    QList<double> numbers;
    for (const QString& piece : text.split('x', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = piece.toDouble(&ok);
        if (ok) numbers << v;
    }
    if (numbers.size() == 2) {
        const double w = numbers[0], h = numbers[1];
        // A size that no window can take falls back to the default.
        if (std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) return {w, h};
    }
    return {1180, 780};
}

QSizeF TavlenApp::size() {
    return sizeFrom(qEnvironmentVariable("TAVLEN_SIZE"));
}

bool TavlenApp::probeRunsHeadless() {
    const QString demo = qEnvironmentVariable("TAVLEN_DEMO");
    if (demo == QLatin1String("1") || demo == QLatin1String("login")) return false;
    return qEnvironmentVariable("TAVLEN_PROBE") == QLatin1String("1");
}

QByteArray TavlenApp::iconPng(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The face's shadow spreads beyond its frame; the frame leaves room for it.
        const qreal halo = TavlenFace::halo(size);
        const qreal side = size / (1 + 2 * halo / size);
        const qreal inset = (size - side) / 2;
        TavlenFace::paint(p, QRectF(inset, inset, side, side), 0, FaceState::still);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void TavlenApp::bringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

TavlenApp::TavlenApp(Store& store, QWidget* parent) : QMainWindow(parent), store_(store) {
    setWindowTitle("Tavlen");
    // The least size belongs to the content; the menu bar comes on top of it.
    root_ = new AppRoot(store_, this);
    root_->setMinimumSize(kMinWidth, kMinHeight);
    setCentralWidget(root_);
    buildMenus();
    const QSizeF s = size();
    // Limited to what a window can be; the minimum still holds.
    resize(int(std::clamp(s.width(), double(kMinWidth), 16384.0)),
           int(std::clamp(s.height(), double(kMinHeight), 16384.0)) + menuBar()->sizeHint().height());

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) store_.refreshOnActivation();
    });
}

void TavlenApp::start() {
    // Run at once: the start-up is synchronous up to its first request, so a
    // demo start-up, which makes none, is done before the first frame, and a
    // real one shows the face while its request runs. The demo pictures are
    // in none of the first frame; their files are drawn once it is out.
    if (!firstFrameOut_) store_.library().holdDemoFiles(true);
    // The root takes its place in the window first, so the screen the
    // start-up builds is laid out once, at the size it shows at.
    if (QLayout* l = layout()) l->activate();
    store_.start();
}

void TavlenApp::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (QWindow* handle = windowHandle(); handle && !firstFrameOut_) handle->installEventFilter(this);
}

void TavlenApp::closeEvent(QCloseEvent* event) {
    if (quitSettled_ || (!quitWaiting_ && !store_.unsent())) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    // A second close while the wait runs shows it again, never a second one.
    if (quitWaiting_) {
        store_.remindQuitWait();
        return;
    }
    quitWaiting_ = true;
    [](QPointer<TavlenApp> self) -> QCoro::Task<void> {
        QCoro::Task<bool> settled = self->store_.settleBeforeQuit();
        const bool end = co_await std::move(settled);
        if (!self) co_return;
        self->quitWaiting_ = false;
        // A refused choice's notice stays for the user to read.
        if (!end) co_return;
        self->quitSettled_ = true;
        QMetaObject::invokeMethod(self.data(), &QWidget::close, Qt::QueuedConnection);
    }(this);
}

bool TavlenApp::eventFilter(QObject* watched, QEvent* event) {
    auto* handle = qobject_cast<QWindow*>(watched);
    if (!firstFrameOut_ && handle && event->type() == QEvent::Expose && handle->isExposed()) {
        firstFrameOut_ = true;
        handle->removeEventFilter(this);
        // The exposure paints the frame before the loop turns again.
        QTimer::singleShot(0, this, [this] { store_.library().holdDemoFiles(false); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void TavlenApp::buildMenus() {
    QMenu* file = menuBar()->addMenu("Файл");
    QAction* newChat = file->addAction("Новый чат");
    newChat->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(newChat, &QAction::triggered, this, [this] { store_.newChat(); });
    QAction* import = file->addAction("Импорт сессии…");
    connect(import, &QAction::triggered, this, [this] { store_.setShowImport(true); });

    QMenu* app = menuBar()->addMenu("Tavlen");
    QAction* topUp = app->addAction("Пополнить баланс…");
    connect(topUp, &QAction::triggered, this, [this] { store_.setShowTopUp(true); });
    app->addSeparator();
    QAction* quit = app->addAction("Выйти из Tavlen");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu("Вид");
    sidebarAction_ = view->addAction(store_.sidebarOpen() ? "Скрыть меню" : "Показать меню");
    sidebarAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S));
    connect(sidebarAction_, &QAction::triggered, this, [this] { store_.setSidebarOpen(!store_.sidebarOpen()); });
    // The title follows the sidebar whichever way it was changed.
    connect(&store_, &Store::sidebarOpenChanged, this,
            [this] { sidebarAction_->setText(store_.sidebarOpen() ? "Скрыть меню" : "Показать меню"); });
    QAction* library = view->addAction("Библиотека");
    library->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    connect(library, &QAction::triggered, this, [this] { store_.go(Page::library); });
    QAction* studio = view->addAction("Sketchworks");
    connect(studio, &QAction::triggered, this, [this] { store_.setShowStudio(true); });
    QAction* help = view->addAction("Помощь");
    help->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Slash));
    connect(help, &QAction::triggered, this, [this] { store_.setShowHelp(!store_.showHelp()); });

    // The sheets of the signed-in window open only there: a flag set while
    // signed out would spring a sheet on the next account.
    const auto signedInOnly = [this, import, studio] {
        const bool in = store_.phase() == Store::Phase::signedIn;
        import->setEnabled(in);
        studio->setEnabled(in);
    };
    connect(&store_, &Store::phaseChanged, this, signedInOnly);
    signedInOnly();
}

}  // namespace tavlen
