// The file dialogs as the window opens them, under a system locale that is
// not the program's (CTest runs this program with LC_ALL=C) and from a
// working folder away from home: they open at home (or in the folder of the
// last pick), and every text of their file list is Russian, sizes and dates
// included. Opened by a click, read as shown, answered by keys.
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTreeView>
#include <functional>

#include "chat/clip_button.h"
#include "design/file_picker.h"
#include "design/menus.h"
#include "help/help_chat.h"
#include "help/help_composer.h"
#include "help/help_card.h"
#include "help/help_panel.h"
#include "import/drop_zone.h"
#include "import/import_session_sheet.h"
#include "design/icon_button.h"
#include "shell/shell_fixture.h"
#include "support/dialog_keys.h"
#include "support/real_input.h"
#include "support/shots.h"
#include "window/app_shell.h"

using namespace tavlen;

namespace {

class FileDialogsTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // The system speaks something else: what the dialog shows is the program's doing.
        ASSERT_NE(QLocale::system().language(), QLocale::Russian);
        oldHome_ = qgetenv("HOME");
        oldWorking_ = QDir::currentPath();
        qputenv("HOME", home.path().toLocal8Bit());
        QDir::setCurrent(working.path());
        FilePicker::forgetLastFolderForTests();
        // Six bytes at home, last changed at a known minute; a decoy in the working folder.
        write(home.filePath("six.pdf"), "hello\n", QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
        write(working.filePath("working.txt"), "here", QDateTime::currentDateTime());
    }
    void TearDown() override {
        shell.reset();
        RealInput::turn();
        qputenv("HOME", oldHome_);
        QDir::setCurrent(oldWorking_);
        FilePicker::forgetLastFolderForTests();
        ShellFixture::TearDown();
    }

    static void write(const QString& path, const QByteArray& data, const QDateTime& changed) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.flush();  // written first, so that the time set stays
        ASSERT_TRUE(f.setFileTime(changed, QFileDevice::FileModificationTime));
    }
    QString picture(const QString& name) {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString path = elsewhere.filePath(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }

    // The signed-in window, on the chat screen.
    void showWindow() {
        shell = std::make_unique<AppShell>(*store, menus);
        shell->resize(1180, 780);
        shell->show();
        QApplication::setActiveWindow(shell.get());
        RealInput::turn();
    }
    ClipButton* clip() const {
        for (ClipButton* b : shell->findChildren<ClipButton*>())
            if (b->isVisible()) return b;
        return nullptr;
    }
    IconButton* paperclip() const {
        HelpPanel* panel = shell->helpPanel();
        return panel ? panel->card()->composer()->attachButton() : nullptr;
    }

    // The texts of the row named `name` in the dialog's file list, column by
    // column, once the list has the file's details; empty while it has not.
    static QStringList row(QFileDialog* dialog, const QString& name) {
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!list || !list->model()) return {};
        QAbstractItemModel* m = list->model();
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < m->rowCount(root); ++r) {
            if (m->index(r, 0, root).data().toString() != name) continue;
            // As the list draws them: its items' delegate has the last word.
            auto* items = qobject_cast<ProgramLocaleFileItems*>(list->itemDelegate());
            QStringList texts;
            for (int c = 0; c < m->columnCount(root); ++c) {
                const QModelIndex at = m->index(r, c, root);
                texts << (items ? items->shownText(at) : at.data().toString());
            }
            return texts.value(3).isEmpty() ? QStringList() : texts;
        }
        return {};
    }
    static QStringList headers(QFileDialog* dialog) {
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QStringList out;
        if (!list || !list->model()) return out;
        for (int c = 0; c < list->model()->columnCount(list->rootIndex()); ++c)
            if (!list->header()->isSectionHidden(c))
                out << list->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }

    // Opens the dialog with a click on `button`, reads what it shows, picks
    // `pick` by keys and waits for it to `arrive`; then opens it again, where
    // it must stand in the folder of that pick, and closes it with Escape.
    void pickThrough(const std::function<QWidget*()>& button, const QString& shot, const QString& pick,
                     const std::function<bool()>& arrived) {
        ASSERT_TRUE(button());
        RealInput::click(button());
        QFileDialog* dialog = DialogKeys::waitForDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(home.path()).canonicalPath());
        QStringList six;
        ASSERT_TRUE(settleUntil([&] { return !(six = row(dialog, "six.pdf")).isEmpty(); })) << "six.pdf is not listed";
        ASSERT_EQ(six.size(), 4);
        EXPECT_EQ(six[1], "6 байты");  // Qt's own Russian unit
        EXPECT_EQ(six[3], "05.03.2024 14:07");
        EXPECT_TRUE(six[2].contains(QRegularExpression("[а-яА-Я]"))) << qPrintable(six[2]);  // the type
        EXPECT_EQ(headers(dialog), QStringList({"Имя", "Размер", "Тип", "Дата изменения"}));
        dialog->grab().save(shotPath(shot));

        DialogKeys::answer(dialog, pick);
        ASSERT_TRUE(settleUntil(arrived));

        RealInput::click(button());
        QFileDialog* again = DialogKeys::waitForDialog();
        ASSERT_TRUE(again);
        EXPECT_EQ(QDir(again->directory()).canonicalPath(), QDir(elsewhere.path()).canonicalPath());
        DialogKeys::cancel(again);
    }

    QTemporaryDir home, working, elsewhere;
    Menus menus;
    std::unique_ptr<AppShell> shell;

private:
    QByteArray oldHome_;
    QString oldWorking_;
};

TEST_F(FileDialogsTest, TheChatsClipOpensAtHomeInRussian) {
    showWindow();
    QFile notes(elsewhere.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("заметки");
    notes.close();
    pickThrough([&] { return clip(); }, "file_dialog_clip", notes.fileName(),
                [&] { return store->attachments().size() == 1; });
    EXPECT_EQ(store->attachments().value(0).name, "notes.txt");
}

TEST_F(FileDialogsTest, TheHelpPaperclipOpensAtHomeInRussian) {
    showWindow();
    store->setShowHelp(true);
    ASSERT_TRUE(settleUntil([&] { return paperclip() && paperclip()->isVisible(); }));
    pickThrough([&] { return paperclip(); }, "file_dialog_help", picture("shot.png"),
                [&] { return shell->helpPanel()->chat().files().size() == 1; });
}

// The paperclip's dialog names its kind of files whole in its file-type
// list, and still lists only those files.
TEST_F(FileDialogsTest, TheHelpPaperclipsFileTypeReadsWhole) {
    write(home.filePath("shot.png"), "png", QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    write(home.filePath("notes.txt"), "text", QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    showWindow();
    store->setShowHelp(true);
    ASSERT_TRUE(settleUntil([&] { return paperclip() && paperclip()->isVisible(); }));
    RealInput::click(paperclip());
    QFileDialog* dialog = DialogKeys::waitForDialog();
    ASSERT_TRUE(dialog);
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_TRUE(types);
    EXPECT_EQ(types->currentText().toStdString(), "Скриншоты и PDF");
    QStyleOptionComboBox option;
    option.initFrom(types);
    option.editable = types->isEditable();
    const QRect field =
        types->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, types);
    EXPECT_LE(types->fontMetrics().horizontalAdvance(types->currentText()), field.width())
        << "the file type is cut in a field " << field.width() << " px wide";
    ASSERT_TRUE(settleUntil([&] { return !row(dialog, "shot.png").isEmpty() && !row(dialog, "six.pdf").isEmpty(); }))
        << "the screenshots and PDFs are not listed";
    EXPECT_TRUE(row(dialog, "notes.txt").isEmpty()) << "a text file is listed among screenshots";
    dialog->grab().save(shotPath("file_dialog_help_types"));
    DialogKeys::cancel(dialog);
}

// Every user who clicks the session import's drop zone meets Qt's own
// dialog: its size, type and date columns hold their longest Russian text
// whole, and the name column takes the rest of the list's width.
TEST_F(FileDialogsTest, TheImportsPickerShowsItsDetailsWhole) {
    // The picker lists sessions first: files of these kinds, and folders.
    write(home.filePath("a much longer name of a kept session.jsonl"), QByteArray(14, 'x'),
          QDateTime(QDate(2026, 12, 16), QTime(2, 54)));
    write(home.filePath("archive.json"), QByteArray(1536, 'x'), QDateTime(QDate(2025, 11, 28), QTime(23, 59)));
    ASSERT_TRUE(QDir(home.path()).mkdir("Документы"));
    showWindow();
    store->setShowImport(true);
    ImportSessionSheet* sheet = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (sheet = shell->findChild<ImportSessionSheet*>()) && sheet->isVisible(); }));
    RealInput::click(sheet->dropZone());
    QFileDialog* dialog = DialogKeys::waitForDialog();
    ASSERT_TRUE(dialog);
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(settleUntil([&] {
        return !row(dialog, "archive.json").isEmpty() &&
               !row(dialog, "a much longer name of a kept session.jsonl").isEmpty() &&
               !row(dialog, "Документы").isEmpty();
    })) << "the files' details are not listed";
    const QFontMetrics fm(list->font());
    // The room a cell keeps beside its text, as Qt's items take it.
    const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    QHeaderView* header = list->header();
    const auto widest = [&](int column) {
        QString longest;
        int wide = 0;
        for (const QString& name :
             {QStringLiteral("archive.json"), QStringLiteral("a much longer name of a kept session.jsonl"),
              QStringLiteral("Документы")}) {
            const QString text = row(dialog, name).value(column);
            if (fm.horizontalAdvance(text) > wide) {
                wide = fm.horizontalAdvance(text);
                longest = text;
            }
        }
        return std::make_pair(longest, wide + margins);
    };
    // The details may come after the rows; the columns follow them.
    const auto whole = [&] {
        for (int column : {1, 2, 3})
            if (header->sectionSize(column) < widest(column).second) return false;
        return true;
    };
    EXPECT_TRUE(settleUntil(whole, 10000));
    for (int column : {1, 2, 3}) {
        const auto [text, wide] = widest(column);
        EXPECT_GE(header->sectionSize(column), wide) << qPrintable(text) << " in column " << column;
    }
    int details = 0;
    for (int column : {1, 2, 3}) details += header->sectionSize(column);
    EXPECT_EQ(header->sectionSize(0), list->viewport()->width() - details) << "the name column takes the rest";
    dialog->grab().save(shotPath("file_dialog_import"));
    DialogKeys::cancel(dialog);
}

}  // namespace
