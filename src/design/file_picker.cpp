#include "design/file_picker.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "design/a11y.h"

namespace tavlen {

namespace {

// The folder of the last pick in this run, where the next dialog opens.
QString& lastFolder() {
    static QString folder;
    return folder;
}

QString downloadsFolder() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return !downloads.isEmpty() && QFileInfo(downloads).isDir() ? downloads : QDir::homePath();
}

}  // namespace

QString ProgramLocaleFileItems::shownText(const QModelIndex& index) const {
    // The columns of Qt's file list: name, size, type, date modified.
    enum { sizeColumn = 1, dateColumn = 3 };
    const auto* files = qobject_cast<const QFileSystemModel*>(index.model());
    const QString qts = index.data(Qt::DisplayRole).toString();
    if (!files || (index.column() != sizeColumn && index.column() != dateColumn)) return qts;
    // A folder has no size of its own; Qt leaves it blank.
    if (index.column() == sizeColumn) return files->isDir(index) ? qts : QLocale().formattedDataSize(files->size(index));
    return QLocale().toString(files->lastModified(index), QLocale::ShortFormat);
}

void ProgramLocaleFileItems::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = shownText(index);
}

QString FilePicker::startFolder() {
    const QString& last = lastFolder();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

void FilePicker::forgetLastFolderForTests() {
    lastFolder().clear();
}

FilePicker::FilePicker(QWidget* parent, const QString& title, Takes takes)
    : QFileDialog(parent, title), takes_(takes), opener_(A11y::opener()) {
    switch (takes) {
        case Takes::files:
            setFileMode(ExistingFiles);
            break;
        case Takes::filesAndFolders:
            setFileMode(ExistingFiles);
            // A desktop's chooser opens either files or folders, never both
            // in one go; Qt's own dialog can be taught to.
            setOption(DontUseNativeDialog);
            // Agents keep their sessions in hidden folders (~/.claude, ~/.codex).
            setFilter(filter() | QDir::Hidden);
            break;
        case Takes::saveAs:
            setAcceptMode(AcceptSave);
            setFileMode(AnyFile);
            break;
    }
    // Left to itself the dialog opens in the working folder, which for a
    // program started from a desktop is wherever the desktop stood.
    setDirectory(takes == Takes::saveAs ? downloadsFolder() : startFolder());
    speakTheProgramsLanguage();
    connect(this, &QDialog::accepted, this, [this] {
        if (chosen_.isEmpty()) return;
        if (takes_ != Takes::saveAs && chosen_.first().isLocalFile())
            lastFolder() = QFileInfo(chosen_.first().toLocalFile()).absolutePath();
        Q_EMIT picked(chosen_);
    });
}

void FilePicker::speakTheProgramsLanguage() {
    // Only Qt's own dialog has a file list; it is made at once where no
    // desktop chooser is offered, else only when the desktop's turns out not
    // to be usable, just before it shows. (A proxy model would do the same,
    // but Qt's dialog then loses all but one of several typed names.)
    if (items_ || !findChild<QFileSystemModel*>()) return;
    items_ = new ProgramLocaleFileItems(this);
    setItemDelegate(items_);

    // Qt sizes the detail columns once, for English texts in the system's
    // form ("128.88 GB", "10/29/81 02:02PM"); the program's Russian ones are
    // longer and would be cut. Each detail column takes its longest text,
    // and the name column the rest.
    auto* list = findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list || !list->model()) return;
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    fitting_ = new QTimer(this);
    fitting_->setSingleShot(true);
    fitting_->setInterval(0);
    connect(fitting_, &QTimer::timeout, this, &FilePicker::fitColumns);
    // The model fills a folder in batches and its details later still.
    const auto later = [this] { fitting_->start(); };
    QAbstractItemModel* m = list->model();
    connect(m, &QAbstractItemModel::rowsInserted, fitting_, later);
    connect(m, &QAbstractItemModel::rowsRemoved, fitting_, later);
    connect(m, &QAbstractItemModel::dataChanged, fitting_, later);
    connect(m, &QAbstractItemModel::layoutChanged, fitting_, later);
    connect(m, &QAbstractItemModel::modelReset, fitting_, later);
    connect(this, &QFileDialog::directoryEntered, fitting_, later);
    fitColumns();
}

void FilePicker::fitColumns() {
    auto* list = findChild<QTreeView*>(QStringLiteral("treeView"));
    QAbstractItemModel* m = list ? list->model() : nullptr;
    if (!m) return;
    QHeaderView* header = list->header();
    const QModelIndex root = list->rootIndex();
    const int rows = m->rowCount(root);
    for (int c = 1; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        int wide = header->sectionSizeHint(c);
        for (int r = 0; r < rows; ++r) wide = std::max(wide, list->sizeHintForIndex(m->index(r, c, root)).width());
        if (wide > 0 && header->sectionSize(c) != wide) header->resizeSection(c, wide);
    }
}

void FilePicker::showEvent(QShowEvent* e) {
    speakTheProgramsLanguage();
    QFileDialog::showEvent(e);
}

void FilePicker::done(int result) {
    // Before the dialog hides: the window, active again, then comes back to
    // the opener, and a reader hears no other control on the way.
    if (opener_ && opener_->isVisible() && opener_->isEnabled()) opener_->setFocus(Qt::OtherFocusReason);
    QFileDialog::done(result);
}

void FilePicker::accept() {
    chosen_ = selectedUrls();
    if (takes_ == Takes::filesAndFolders) {
        // "Open" takes a selected or typed folder as it takes a file; a
        // double click (or Return in the list) still goes into the folder.
        const bool allThere = !chosen_.isEmpty() && std::all_of(chosen_.cbegin(), chosen_.cend(), [](const QUrl& u) {
            return u.isLocalFile() && QFileInfo::exists(u.toLocalFile());
        });
        if (allThere) {
            QDialog::accept();
            return;
        }
    }
    // Qt's own rules: a typed folder is entered, a missing file refused;
    // only a real accept sends the choice on.
    QFileDialog::accept();
}

}  // namespace tavlen
