#include "design/file_picker.h"

#include <QFileInfo>
#include <algorithm>

namespace tavlen {

FilePicker::FilePicker(QWidget* parent, const QString& title, Takes takes) : QFileDialog(parent, title), takes_(takes) {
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
    connect(this, &QDialog::accepted, this, [this] {
        if (!chosen_.isEmpty()) Q_EMIT picked(chosen_);
    });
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
