#pragma once
#include <QFileDialog>
#include <QList>
#include <QUrl>

namespace tavlen {

// A file dialog of the window, opened with open() and answered by `picked`
// with what the user chose, whichever dialog the desktop gives: the
// desktop's own chooser where one is offered, else Qt's. The two report a
// choice through different signals (Qt's own dialog never sends
// urlsSelected), but both accept, so `picked` is sent from there.
class FilePicker : public QFileDialog {
    Q_OBJECT
public:
    enum class Takes {
        files,            // one or more existing files
        filesAndFolders,  // files and folders alike, hidden folders shown
        saveAs,           // one file to write, new or not
    };

    FilePicker(QWidget* parent, const QString& title, Takes takes);
    Takes takes() const { return takes_; }

Q_SIGNALS:
    // The chosen files (or folders), in the dialog's order.
    void picked(const QList<QUrl>& urls);

protected:
    void accept() override;

private:
    Takes takes_;
    QList<QUrl> chosen_;
};

}  // namespace tavlen
