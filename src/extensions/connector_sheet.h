#pragma once
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "model/ext_item.h"
#include "extensions/sheet_frame.h"
#include "service/cabinet.h"

namespace tavlen {

class Btn;
class DangerLink;
class ExtStore;
class ExtTile;
class ShellButton;
class Store;
class TextBlock;
class TField;
class TSwitch;

// The sheet of one connector: a catalog connector, a custom MCP server the
// account stores, or "+mcp" for a new one. It switches the connector on or
// off, signs it in through the service, saves its token (and its one extra
// field), and for a stored one lists its tools and last error, checks the
// connection and disconnects it. Every change goes through the page's store;
// results are told by toast.
class ConnectorSheet : public SheetFrame {
    Q_OBJECT
public:
    static constexpr qreal kNoteFont = 13, kCaptionFont = 12, kFieldGap = 8;
    // The example in the address field of a new server.
    static constexpr const char* kUrlExample = "https://mcp.example.com/mcp";

    ConnectorSheet(Store& store, ExtStore& ext, const QString& id, std::function<void()> close,
                   QWidget* parent = nullptr);

    // Whether a custom server's address may be added: absolute https with a host.
    static bool usableAddress(const QString& url);
    // The sign-in methods the sheet acts on for this connector.
    QStringList methods() const;
    bool isBusy() const { return !busy_.isEmpty(); }
    bool isBusy(const QString& name) const { return busy_.value(name) > 0; }

    // Controls, for tests and the accessibility sweep; none when not shown.
    TField* nameField() const { return nameField_; }
    TField* urlField() const { return urlField_; }
    // Says under the address why the buttons wait.
    TextBlock* urlError() const { return urlError_; }
    TField* tokenField() const { return tokenField_; }
    TField* extraField() const { return extraField_; }
    Btn* signInButton() const { return signIn_; }
    Btn* saveButton() const { return save_; }
    Btn* noAuthButton() const { return noAuth_; }
    ShellButton* helpLine() const { return help_; }
    TSwitch* onSwitch() const { return onSwitch_; }
    ShellButton* toolsHeader() const { return toolsHeader_; }
    int toolRows() const { return toolRows_; }
    QWidget* errorBox() const { return errorBox_; }
    Btn* checkButton() const { return check_; }
    DangerLink* disconnectButton() const { return disconnect_; }
    QWidget* note() const { return note_; }

private:
    bool isNew() const { return id_ == QLatin1String("+mcp"); }
    const Cabinet::Connector* def() const;
    std::optional<ExtItem> it() const;
    void rebuild();
    void sync();
    void addStatusRows();
    void addToolRows();
    void addFooter();

    // Runs one action under a busy name; `ok` is shown when it succeeds, the
    // error's text when it fails.
    void start(const QString& name, std::optional<QString> ok, std::function<QCoro::Task<void>()> make);
    QCoro::Task<void> finish(QString name, std::optional<QString> ok, QCoro::Task<void> work);

    void saveToken();
    void enableNoAuth();
    void oauth();
    static void report(Store* store, const ExtItem& it);

    // The work outlives the sheet, and may outlive the window and its Store:
    // every step after a wait checks what it is about to touch.
    static QCoro::Task<void> saveWork(QPointer<ConnectorSheet> self, QPointer<ExtStore> ext, QPointer<Store> store,
                                      QString target, QJsonObject body, bool isNew);
    static QCoro::Task<void> noAuthWork(QPointer<ExtStore> ext, QPointer<Store> store, QString id);
    static QCoro::Task<void> oauthWork(QPointer<ConnectorSheet> self, QPointer<ExtStore> ext, QPointer<Store> store,
                                       QString id, bool isNew, bool hasDef, bool hasRecord, QString shownName,
                                       QJsonObject newData);
    static QCoro::Task<void> toggleWork(QPointer<ExtStore> ext, QString id, bool on);
    static QCoro::Task<void> checkWork(QPointer<ExtStore> ext, QString id);
    static QCoro::Task<void> removeWork(QPointer<ConnectorSheet> self, QPointer<ExtStore> ext, QString id);

    Store& store_;
    ExtStore& ext_;
    QString id_;
    QString token_, field_, name_, url_;
    QHash<QString, int> busy_;
    bool showTools_ = false;
    // A new server's record once the service holds it, so that another
    // attempt updates it instead of adding a second one.
    std::optional<QString> pending_;

    ExtTile* tile_ = nullptr;
    QWidget* body_ = nullptr;
    TField* nameField_ = nullptr;
    TField* urlField_ = nullptr;
    TextBlock* urlError_ = nullptr;
    TField* tokenField_ = nullptr;
    TField* extraField_ = nullptr;
    Btn* signIn_ = nullptr;
    Btn* save_ = nullptr;
    Btn* noAuth_ = nullptr;
    ShellButton* help_ = nullptr;
    TSwitch* onSwitch_ = nullptr;
    ShellButton* toolsHeader_ = nullptr;
    int toolRows_ = 0;
    QWidget* errorBox_ = nullptr;
    Btn* check_ = nullptr;
    DangerLink* disconnect_ = nullptr;
    QWidget* note_ = nullptr;
};

}  // namespace tavlen
