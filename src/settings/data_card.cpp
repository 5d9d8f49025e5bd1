#include "settings/data_card.h"

#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QVBoxLayout>
#include <cerrno>
#include <sys/stat.h>

#include "design/btn.h"
#include "design/card_section.h"
#include "design/file_picker.h"
#include "engine/failure_text.h"
#include "service/translation.h"
#include "design/height_follower.h"
#include "settings/data_row.h"
#include "state/store.h"

namespace tavlen {

namespace {

QString dataChatsText(qsizetype n) {
    return L("{n} chats. Deleted here and on every device; memory and keys stay.", {{"n", n}});
}

// What could not be read into the file, for the notice's detail.
std::optional<QString> dataUnreadParts(const ExportFile& f) {
    QStringList parts;
    if (f.unreadKeys) parts << L("the keys");
    if (f.unreadChats > 0) parts << LN("the messages of {n} chat|the messages of {n} chats", f.unreadChats);
    if (parts.isEmpty()) return std::nullopt;
    return L("Could not read {parts}; they are written as null.", {{"parts", parts.join(L(" and "))}});
}

}  // namespace

DataCard::DataCard(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto* section = new CardSection(L("Your data"),
                                    // clang-format off
                                    L("Chats and memory are stored on the server for your account only: other accounts and keys never see them. Here you can take a copy of everything or delete it."),
                                    // clang-format on
                                    false, true, nullptr, this);
    col->addWidget(section);

    download_ = new Btn(L("Download"), BtnKind::outline);
    download_->setAction([this] { exportAll(); });
    auto* exportRow =
        new DataRow(L("Download everything"),
                    L("Profile, keys (masked), memory, all chats, devices and sign-ins in one JSON file."), download_);
    delete_ = new Btn(L("Delete chats"), BtnKind::outline);
    delete_->setAction([this] { askClearChats(); });
    chatsRow_ = new DataRow(L("Delete chat history"), dataChatsText(store_.chats().size()), delete_);

    auto* rows = new QWidget;
    auto* rowsCol = new QVBoxLayout(rows);
    rowsCol->setContentsMargins(0, 0, 0, 0);
    rowsCol->setSpacing(10);
    HeightFollower::follow(exportRow);
    HeightFollower::follow(chatsRow_);
    rowsCol->addWidget(exportRow);
    rowsCol->addWidget(chatsRow_);
    section->addWidget(rows);

    connect(&store_, &Store::chatsChanged, this, [this] { sync(); });
    connect(&store_, &Store::deletingAllChatsChanged, this, [this] { sync(); });
    sync();
}

QString DataCard::busy() const {
    if (exporting_) return QStringLiteral("export");
    if (store_.deletingAllChats()) return QStringLiteral("chats");
    return {};
}

void DataCard::sync() {
    const QString busy = this->busy();
    download_->setTitle(busy == QLatin1String("export") ? L("Preparing…") : L("Download"));
    // One operation at a time: while one runs both buttons wait, and the
    // one pressed keeps the focus. Delete is disabled only with no chats.
    download_->setPending(!busy.isEmpty());
    delete_->setTitle(busy == QLatin1String("chats") ? L("Deleting…") : L("Delete chats"));
    delete_->setDisabled(store_.chats().isEmpty());
    delete_->setPending(!busy.isEmpty());
    chatsRow_->setText(dataChatsText(store_.chats().size()));
}

void DataCard::exportAll() {
    if (!busy().isEmpty()) return;
    exporting_ = true;
    dropExport();
    sync();
    QPointer<DataCard> self(this);
    QPointer<Store> store(&store_);
    [](QPointer<DataCard> self, QPointer<Store> store) -> QCoro::Task<void> {
        try {
            if (!store) co_return;
            QCoro::Task<ExportFile> gathered = store->exportData();
            ExportFile file = co_await std::move(gathered);
            if (!self) co_return;
            self->exportFile_ = std::move(file);
            self->exporting_ = false;
            self->sync();
            self->openSaveDialog();
        } catch (...) {
            if (store) store->notify(QString("Не получилось"), failureText(std::current_exception()), false);
            if (!self) co_return;
            self->exporting_ = false;
            self->sync();
        }
    }(self, store);
}

void DataCard::openSaveDialog() {
    if (!exportFile_) return;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    auto* d = new FilePicker(window(), L("Download everything"), FilePicker::Takes::saveAs);
    // It opens once the export has come, long after the press on Download.
    d->setOpener(download_);
    d->setDirectory(dir);
    d->setNameFilter(QString("JSON (*.json)"));
    d->setDefaultSuffix(QString("json"));
    d->selectFile(exportFile_->name.isEmpty() ? QString("tavlen-data.json") : exportFile_->name);
    d->setAttribute(Qt::WA_DeleteOnClose);
    connect(d, &FilePicker::picked, this, [this](const QList<QUrl>& urls) {
        if (!urls.isEmpty() && urls.first().isLocalFile()) saveExport(urls.first().toLocalFile());
    });
    connect(d, &QDialog::rejected, this, [this] { dropExport(); });
    dialog_ = d;
    d->open();
}

void DataCard::dropExport() {
    exportFile_.reset();
}

QString DataCard::writeFailureText(int errnum) {
    switch (errnum) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return QStringLiteral("Недостаточно места на диске");
        case EACCES:
        case EPERM:
        case EROFS:
            return QStringLiteral("Нет доступа к папке");
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("Такой папки нет");
        case ENAMETOOLONG:
            return QStringLiteral("Слишком длинное имя файла");
        case EISDIR:
            return QStringLiteral("Под этим именем уже есть папка");
        case EIO:
            return QStringLiteral("Диск не ответил на запись");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("Открыто слишком много файлов");
        default:
            return QStringLiteral("Файл не записан (системная ошибка %1)").arg(errnum);
    }
}

std::optional<QString> DataCard::writeFile(const QString& path, const QByteArray& data) {
    // A disk that cannot hold the file is told before anything is written.
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    if (disk.isValid() && disk.isReady() && disk.bytesFree() >= 0 && disk.bytesFree() < data.size())
        return writeFailureText(ENOSPC);
    // Qt's own error texts are English and often empty here ("Unknown
    // error"): the reason is taken from the system's code at the step that
    // failed.
    QSaveFile f(path);
    errno = 0;
    if (!f.open(QIODevice::WriteOnly)) return writeFailureText(errno);
    // The copy holds the account's chats and memory: the owner alone may read it.
    if (::fchmod(f.handle(), S_IRUSR | S_IWUSR) != 0) {
        const int e = errno;
        f.cancelWriting();
        return writeFailureText(e);
    }
    // Written through to the disk here, so that a full disk shows up at this
    // step with its own code.
    errno = 0;
    if (f.write(data) != data.size() || !f.flush()) {
        const int e = f.error() == QFileDevice::ResourceError ? ENOSPC : errno;
        f.cancelWriting();
        return writeFailureText(e);
    }
    errno = 0;
    if (!f.commit()) return writeFailureText(errno);
    return std::nullopt;
}

bool DataCard::saveExport(const QString& path) {
    if (!exportFile_) return false;
    const ExportFile file = *exportFile_;
    dropExport();
    if (const auto error = writeFile(path, file.data)) {
        store_.notify(QString("Не получилось"), *error, false);
        return false;
    }
    // The file is written: a success, even when some parts of it could not
    // be read (the detail names them).
    store_.notify(L("Download started"), dataUnreadParts(file), true);
    return true;
}

void DataCard::askClearChats() {
    if (!busy().isEmpty() || store_.chats().isEmpty()) return;
    QPointer<Store> store(&store_);
    store_.confirm(L("Delete all {n} chats on every device? This can't be undone.", {{"n", store_.chats().size()}}),
                   std::nullopt, L("Delete chats"), true, [store] {
                       if (store) store->deleteAllChats();
                   });
}

}  // namespace tavlen
