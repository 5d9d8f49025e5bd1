#pragma once
#include <QFileDialog>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QUrl>

class QTimer;

namespace tavlen {

// The items of Qt's own file list as they are drawn: Qt writes sizes and
// dates with the system's locale, whatever the program chose; these two
// columns are written with the program's own (its default locale).
class ProgramLocaleFileItems : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The text drawn for `index` of the dialog's file list.
    QString shownText(const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// A file dialog of the window, opened with open() and answered by `picked`
// with what the user chose, whichever dialog the desktop gives: the
// desktop's own chooser where one is offered, else Qt's. The two report a
// choice through different signals (Qt's own dialog never sends
// urlsSelected), but both accept, so `picked` is sent from there.
//
// It opens where the user is at home, never in the folder the program was
// started from: a dialog that takes files opens in the folder of the last
// pick of this run, else in the home folder; one that saves opens in
// Downloads (the home folder when there is none). Qt's own dialog shows its
// sizes and dates in the program's language, not the system's, in columns as
// wide as their longest text.
//
// Closed either way, it gives the focus back to the control it was opened
// from, by a click or by keys alike (a clicked button takes no focus, so the
// window would otherwise return to whatever had it before the click).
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
    // The control the focus goes back to, for a dialog that opens later
    // than the press that asked for it (after a download); by default the
    // control it is opened from.
    void setOpener(QWidget* w) { opener_ = w; }

    // The folder a dialog that takes files opens in.
    static QString startFolder();
    // Forgets the last pick's folder (tests start each from home).
    static void forgetLastFolderForTests();

Q_SIGNALS:
    // The chosen files (or folders), in the dialog's order.
    void picked(const QList<QUrl>& urls);

protected:
    void accept() override;
    void done(int result) override;
    void showEvent(QShowEvent* e) override;

private:
    void speakTheProgramsLanguage();
    void fitColumns();

    Takes takes_;
    QPointer<QWidget> opener_;
    QList<QUrl> chosen_;
    QPointer<ProgramLocaleFileItems> items_;
    QTimer* fitting_ = nullptr;
};

}  // namespace tavlen
