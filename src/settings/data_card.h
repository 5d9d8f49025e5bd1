#pragma once
#include <QPointer>
#include <QWidget>
#include <optional>

#include "engine/export_file.h"

#include <QFileDialog>

namespace tavlen {

class Btn;
class DataRow;
class Store;

// "Your data": a copy of everything the account keeps, saved as one JSON
// file where the user chooses, and the deletion of the whole chat history.
// Both share one busy state, so at most one of them runs; the tasks outlive
// the card (leaving the page stops nothing) and touch it only while it is
// still there. The deletion is the store's (`Store::deleteAllChats`), where
// it meets the chats list's reads; the card shows what the store holds.
class DataCard : public QWidget {
    Q_OBJECT
public:
    explicit DataCard(Store& store, QWidget* parent = nullptr);

    // "" when idle, "export" while the export runs, "chats" while chats are deleted.
    QString busy() const;
    const std::optional<ExportFile>& exportFile() const { return exportFile_; }
    Btn* downloadButton() const { return download_; }
    Btn* deleteButton() const { return delete_; }
    DataRow* chatsRow() const { return chatsRow_; }
    // The save dialog while a prepared file waits for it.
    QFileDialog* saveDialog() const { return dialog_; }

    // Writes the prepared file to `path` (the save dialog's choice): whole or
    // not at all, readable by the owner only. Reports by a notice, drops the
    // prepared file either way, and returns whether it was written.
    bool saveExport(const QString& path);
    // The atomic owner-only write itself; the error text when it fails.
    static std::optional<QString> writeFile(const QString& path, const QByteArray& data);
    // What a failed write tells the user for the system's error code, in Russian.
    static QString writeFailureText(int errnum);

private:
    void exportAll();
    void askClearChats();
    void sync();
    void openSaveDialog();
    void dropExport();

    Store& store_;
    bool exporting_ = false;
    std::optional<ExportFile> exportFile_;
    Btn* download_;
    Btn* delete_;
    DataRow* chatsRow_;
    QPointer<QFileDialog> dialog_;
};

}  // namespace tavlen
