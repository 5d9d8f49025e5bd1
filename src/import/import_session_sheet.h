#pragma once
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QFileDialog;
class QScrollArea;

namespace tavlen {

class Btn;
class Store;
class DropZone;
class FolderCard;
class SessionList;

// The sheet in which sessions of other coding agents become chats of the
// account: a drop zone that also opens the file picker, the sessions found
// on this computer to tick and import, and where the agents keep their
// files. Every way in ends in `run`, which hands the files to the store's
// import and closes the sheet once a chat was stored.
class ImportSessionSheet : public QWidget {
    Q_OBJECT
public:
    // The local search is asked for this many sessions.
    static constexpr int kLocalLimit = 60;
    static constexpr qreal kPad = 24;

    explicit ImportSessionSheet(Store& store, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {540, 640}; }

    // Starts an import of the files and folders, in order, unless the list
    // is empty or an import is running.
    void run(QList<QUrl> urls);
    bool busy() const { return busy_; }

    DropZone* dropZone() const { return drop_; }
    SessionList* sessionList() const { return list_; }
    QWidget* localSection() const { return localSection_; }
    Btn* importButton() const { return importBtn_; }
    QWidget* closeButton() const { return close_; }
    const QList<FolderCard*>& folderCards() const { return cards_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The open file picker, if any.
    QFileDialog* picker() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void pick();
    void syncLocal();
    void setBusy(bool on);
    static QCoro::Task<void> loadLocal(QPointer<ImportSessionSheet> self);
    static QCoro::Task<void> runImport(QPointer<ImportSessionSheet> self, QPointer<Store> store, QList<QUrl> urls);

    Store& store_;
    bool busy_ = false;
    QWidget* description_;
    DropZone* drop_;
    SessionList* list_;
    QWidget* localSection_;
    Btn* importBtn_;
    QWidget* close_;
    QList<FolderCard*> cards_;
    QScrollArea* scroll_;
    QPointer<QFileDialog> picker_;
};

}  // namespace tavlen
