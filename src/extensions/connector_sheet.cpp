/*
 * Shows one connector, or the form for a new server, and carries out signing in, saving a token
 * and turning on without sign-in. What the user types is kept in the sheet itself, because the
 * body is thrown away and built anew whenever the extension store changes; a lighter pass then
 * updates the busy and disabled states of the controls in place. An action first passes a busy
 * check, then runs as a coroutine that is counted while it lasts. Such work can outlive the sheet,
 * so it holds guarded pointers and tests them after each wait.
 */
#include "extensions/connector_sheet.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include "design/btn.h"
#include "design/fonts.h"
#include "design/height_follower.h"
#include "design/keep_place.h"
#include "design/t.h"
#include "design/t_field.h"
#include "design/t_switch.h"
#include "design/take_place.h"
#include "design/text_block.h"
#include "engine/failure_text.h"
#include "extensions/danger_link.h"
#include "extensions/ext_rules.h"
#include "extensions/ext_runs.h"
#include "extensions/ext_store.h"
#include "extensions/ext_tile.h"
#include "service/auth_flow.h"
#include "service/outside_words.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

namespace {

// The token help with its "Get it" link; a click opens the connector's
// token page, and only an https page.
class TokenHelpLine : public ShellButton {
public:
    TokenHelpLine(const QString& help, const std::optional<QString>& url, QWidget* parent = nullptr)
        : ShellButton(1.0, 0.15, parent) {
        QList<ExtRuns::Run> runs{{help + QLatin1Char(' '), T::muted}};
        const bool link = url && ConnectorSheet::usableAddress(*url);
        if (url) runs.append({L("Get it"), T::fg, true});
        runs_ = new ExtRuns(runs, Font::inter(ConnectorSheet::kNoteFont), this);
        // The text lies over the whole button, so it must let the clicks through to it.
        runs_->setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(runs_->plainText());
        setAccessibleRole(QAccessible::Link);
        if (link) {
            const QUrl target(*url);
            setAction([target] { QDesktopServices::openUrl(target); });
            setCursor(Qt::PointingHandCursor);
        } else {
            setFocusPolicy(Qt::NoFocus);
        }
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return runs_->heightForWidth(w); }
    QSize sizeHint() const override { return runs_->sizeHint(); }

protected:
    void resizeEvent(QResizeEvent*) override { runs_->setGeometry(rect()); }
    // The text child does the drawing; the button has no look of its own.
    void paintEvent(QPaintEvent*) override {}

private:
    ExtRuns* runs_;
};

// The id "+mcp" stands for a server not added yet and is not looked up. A null result sends the
// sheet down the path for a server given by its address.
const Cabinet::Connector* catalogEntry(const QString& id) {
    return id == QLatin1String("+mcp") ? nullptr : ExtPick::connector(id);
}

QString sheetSubtitle(const QString& id) {
    const Cabinet::Connector* d = catalogEntry(id);
    return d ? d->desc : L("Any remote MCP server by its https address, with a sign-in or without.");
}

ExtTile* sheetTile(const QString& id) {
    const Cabinet::Connector* d = catalogEntry(id);
    return new ExtTile(d ? d->icon : QStringLiteral("Plug"), d ? std::optional<QString>(d->id) : std::nullopt, false,
                       42);
}

}  // namespace

ConnectorSheet::ConnectorSheet(Store& store, ExtStore& ext, const QString& id, std::function<void()> close,
                               QWidget* parent)
    : SheetFrame(QString(), sheetSubtitle(id), sheetTile(id), close, parent), store_(store), ext_(ext), id_(id) {
    const Cabinet::Connector* d = def();
    const auto rec = it();
    tile_ = static_cast<ExtTile*>(tile());
    // The drafts are filled from the record once, here and not in rebuild(), so a change in the
    // store does not overwrite what is being typed.
    if (rec) {
        name_ = rec->data["name"].str(QString());
        url_ = rec->data["url"].str(QString());
        if (d && d->fieldKey) field_ = rec->data[*d->fieldKey].str(QString());
    }
    connect(&ext_, &ExtStore::changed, this, &ConnectorSheet::rebuild);
    rebuild();
}

const Cabinet::Connector* ConnectorSheet::def() const {
    return isNew() ? nullptr : ExtPick::connector(id_);
}

std::optional<ExtItem> ConnectorSheet::it() const {
    return isNew() ? std::nullopt : ext_.item(id_);
}

bool ConnectorSheet::usableAddress(const QString& url) {
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    return u.isValid() && !u.isRelative() && u.scheme() == QLatin1String("https") && !u.host().isEmpty();
}

// For a connector of the catalogue the choice depends on what the service can sign in to; a server
// given by its address has no token field.
QStringList ConnectorSheet::methods() const {
    if (const Cabinet::Connector* d = def()) return ExtPick::methods(*d, ext_.auth());
    return {QStringLiteral("oauth"), QStringLiteral("none")};
}

// Builds a new body from the record, the catalogue entry and the drafts. The order matters: the
// controls get their keys before the keyboard place is restored, and the old body goes last.
void ConnectorSheet::rebuild() {
    const Cabinet::Connector* d = def();
    const auto rec = it();
    const ConnStatus st = connStatus(d, rec);
    if (isNew())
        setTitle(L("Your MCP server"));
    else if (d)
        setTitle(d->name);
    else
        setTitle(rec && rec->data["name"].raw ? rec->data["name"].str(QString()) : L("MCP server"));
    // The tile follows the status: it is lit while the connector works.
    tile_->setOn(st.tone == QLatin1String("on"));

    // Each action of the sheet rebuilds its body: the control that was
    // pressed (or typed in) keeps the keyboard in the new one.
    KeepPlace place(this);
    // Kept alive until the new body is ready, so the new one can take its place.
    QPointer<QWidget> old = body_;
    // A control that does not apply this time is not created, so its pointer must be null: sync()
    // and the keying below test for that and would otherwise reach into the old body.
    nameField_ = urlField_ = tokenField_ = extraField_ = nullptr;
    urlError_ = nullptr;
    signIn_ = save_ = noAuth_ = check_ = nullptr;
    help_ = toolsHeader_ = nullptr;
    onSwitch_ = nullptr;
    errorBox_ = note_ = nullptr;
    disconnect_ = nullptr;
    toolRows_ = 0;
    body_ = new QWidget;
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(int(kContentGap));
    if (!takePlace(old, body_)) content()->addWidget(body_);

    if (rec) addStatusRows();
    if (!d) {
        auto* form = new QVBoxLayout;
        form->setSpacing(int(kFieldGap));
        // The name does not affect which buttons can be pressed, so unlike the address it does not
        // call sync().
        nameField_ = new TField(L("Name"));
        nameField_->setText(name_);
        nameField_->onChange([this](const QString& t) { name_ = t; });
        urlField_ = new TField(QString::fromLatin1(kUrlExample));
        urlField_->setMono(true);
        urlField_->setText(url_);
        urlField_->onChange([this](const QString& t) {
            url_ = t;
            sync();
        });
        form->addWidget(nameField_);
        form->addWidget(urlField_);
        // Why the buttons wait: an address typed but not a full https one.
        urlError_ = new TextBlock(L("The address must start with https://"), Font::inter(kNoteFont), T::danger);
        HeightFollower::follow(urlError_);
        form->addWidget(urlError_);
        col->addLayout(form);
    }
    const QStringList ms = methods();
    if (ms.isEmpty()) {
        auto* note =
            new TextBlock(L("Sign-in to this service is not available yet."), Font::inter(kNoteFont), T::muted);
        note_ = note;
        col->addWidget(note);
    }
    const bool connected = rec && rec->connected;
    if (ms.contains(QStringLiteral("oauth"))) {
        // An existing connection offers a renewal whatever the connector is; otherwise the wording
        // depends on whether the catalogue knows the name.
        const QString title = connected ? L("Sign in again")
                              : !d      ? L("Sign in on the server")
                                        : L("Sign in with {name}", {{"name", d->name}});
        signIn_ = new Btn(title, BtnKind::primary);
        signIn_->setIcon(Ph::arrowSquareOut);
        signIn_->setFull(true);
        signIn_->setAction([this] { oauth(); });
        col->addWidget(signIn_);
    }
    if (d && ms.contains(QStringLiteral("token"))) {
        auto* form = new QVBoxLayout;
        form->setSpacing(int(kFieldGap));
        if (d->tokenHelp) {
            help_ = new TokenHelpLine(*d->tokenHelp, d->tokenUrl);
            form->addWidget(help_);
        }
        // The catalogue's own hint comes first. Without one, dots show that the connector is
        // already connected, and a connector not yet connected is told that the token is optional.
        const QString placeholder = d->tokenPlaceholder ? *d->tokenPlaceholder
                                    : connected         ? QStringLiteral("••••••••")
                                                        : L("Token (optional)");
        tokenField_ = new TField(placeholder);
        tokenField_->setMono(true);
        tokenField_->setSecure(true);
        // Puts back a token typed before the rebuild; it stays in token_ until a save succeeds.
        tokenField_->setText(token_);
        tokenField_->onChange([this](const QString& t) {
            token_ = t;
            sync();
        });
        form->addWidget(tokenField_);
        if (d->fieldKey) {
            extraField_ = new TField(d->fieldPlaceholder.value_or(QString()));
            extraField_->setText(field_);
            extraField_->onChange([this](const QString& t) { field_ = t; });
            form->addWidget(extraField_);
            form->addWidget(new TextBlock(d->fieldLabel.value_or(*d->fieldKey), Font::inter(kCaptionFont), T::muted));
        }
        save_ = new Btn(L("Save"), BtnKind::outline);
        save_->setFull(true);
        save_->setAction([this] { saveToken(); });
        form->addWidget(save_);
        col->addLayout(form);
    }
    // Not offered once connected. It is the main button unless signing in is offered too, which
    // then takes that role.
    if (ms.contains(QStringLiteral("none")) && !connected) {
        noAuth_ = new Btn(d ? L("Turn on") : L("Add without sign-in"),
                          ms.contains(QStringLiteral("oauth")) ? BtnKind::outline : BtnKind::primary);
        noAuth_->setFull(true);
        // A server given by its address has data to store, so it goes through saveToken() with an
        // empty token; a catalogue connector merely needs to be turned on.
        noAuth_->setAction([this, d] {
            if (d)
                enableNoAuth();
            else
                saveToken();
        });
        col->addWidget(noAuth_);
    }
    if (rec) {
        addToolRows();
        addFooter();
    }
    // Fixed names by which the new control is matched with the one that had the keyboard before;
    // controls not built this time are skipped.
    const auto keyed = [](QWidget* w, const char* key) {
        if (w) KeepPlace::key(w, QString::fromLatin1(key));
    };
    keyed(nameField_, "name");
    keyed(urlField_, "url");
    keyed(signIn_, "sign-in");
    keyed(help_, "help");
    keyed(tokenField_, "token");
    keyed(extraField_, "extra");
    keyed(save_, "save");
    keyed(noAuth_, "no-auth");
    keyed(onSwitch_, "on");
    keyed(toolsHeader_, "tools");
    keyed(check_, "check");
    keyed(disconnect_, "disconnect");
    // The fresh buttons know nothing of work under way; this gives them their state before the
    // body is shown.
    sync();
    body_->show();
    place.restore();
    if (old) {
        old->hide();
        // Deleted from the event loop and not at once, since the rebuild may have been set off
        // from inside a handler of one of the old controls.
        old->deleteLater();
    }
}

// Any running action disables all the action buttons, but just the button it belongs to shows as
// busy.
void ConnectorSheet::sync() {
    const bool any = isBusy();
    const bool noAddress = !def() && !usableAddress(url_);
    // An empty address keeps the buttons waiting as well, but without the red line, as nothing
    // wrong has been typed yet.
    if (urlError_) urlError_->setVisible(noAddress && !url_.trimmed().isEmpty());
    if (signIn_) {
        signIn_->setBusy(isBusy("oauth"));
        signIn_->setDisabled(any || noAddress);
    }
    if (save_) {
        const Cabinet::Connector* d = def();
        // With a record already stored, the connector's extra field may be saved without typing
        // the token again.
        const bool fieldAlone = d && d->fieldKey && it();
        save_->setBusy(isBusy("token"));
        save_->setDisabled(any || (token_.trimmed().isEmpty() && !fieldAlone));
    }
    if (noAuth_) {
        // For a server given by its address this button runs saveToken(), whose work is counted
        // under "token", so both names are asked.
        noAuth_->setBusy(isBusy("none") || isBusy("token"));
        noAuth_->setDisabled(any || noAddress);
    }
    if (check_) {
        check_->setBusy(isBusy("refresh"));
        check_->setDisabled(any);
    }
    if (disconnect_) disconnect_->setDisabled(any);
}

// Counts the action before make() is called, because the work starts running inside that call and
// may rebuild the sheet, which must then already find it busy.
void ConnectorSheet::start(const QString& name, std::optional<QString> ok, std::function<QCoro::Task<void>()> make) {
    busy_[name] += 1;
    sync();
    finish(name, std::move(ok), make());
}

// Takes its arguments by value since it goes on after start() has returned. It is the single place
// where a failure of the work is caught and told.
QCoro::Task<void> ConnectorSheet::finish(QString name, std::optional<QString> ok, QCoro::Task<void> work) {
    QPointer<ConnectorSheet> self(this);
    QPointer<Store> store(&store_);
    try {
        co_await std::move(work);
        if (ok && store) store->notify(*ok, std::nullopt, true);
    } catch (...) {
        // Told through the Store even when the sheet has been closed meanwhile: the user should
        // still learn that the save failed.
        const QString text = failureText(std::current_exception());
        if (store) store->notify(text.isEmpty() ? L("Could not save. Try again.") : text, std::nullopt, false);
    }
    if (!self) co_return;
    // The name is removed at zero, so a finished action leaves no entry behind.
    if (--busy_[name] <= 0) busy_.remove(name);
    sync();
}

// A record can be stored although the connector does not work, so the reply itself is looked at: a
// refused token first, then an error of the service, and success when there is neither.
void ConnectorSheet::report(Store* store, const ExtItem& it) {
    if (it.data["needs_auth"].boolean()) {
        store->notify(L("The service did not accept the token"), std::nullopt, false);
    } else if (const auto err = it.data["error"].str()) {
        store->notify(L("Saved, but the service does not answer yet"), OutsideWords::shown(*err), false);
    } else {
        store->notify(L("Connected · {n} tools", {{"n", QString::number(it.tools.size())}}), std::nullopt, true);
    }
}

// Stores the token together with the address and name of a custom server, or with the extra field
// of a catalogue connector. The checks are repeated here and do not rely on the button being
// disabled.
void ConnectorSheet::saveToken() {
    if (isBusy()) return;
    const Cabinet::Connector* d = def();
    if (!d && !usableAddress(url_)) return;
    QJsonObject data;
    if (!d) {
        data.insert("url", url_.trimmed());
        data.insert("name", name_);
    } else if (d->fieldKey) {
        data.insert(*d->fieldKey, field_);
    }
    const bool fresh = isNew();
    // A new server gets its id here. If an earlier try already stored it, that id is used again,
    // so pressing the button once more updates the same record and does not add a second one.
    const QString target = fresh ? pending_.value_or(ExtRecord::newId(QStringLiteral("mcp"))) : id_;
    const QJsonObject body{{"kind", "connector"}, {"enabled", true}, {"token", token_.trimmed()}, {"data", data}};
    // The work receives guarded pointers because the sheet, or the whole window, can be closed
    // before the reply comes.
    QPointer<ConnectorSheet> self(this);
    QPointer<ExtStore> ext(&ext_);
    QPointer<Store> store(&store_);
    start(QStringLiteral("token"), std::nullopt, [=] { return saveWork(self, ext, store, target, body, fresh); });
}

QCoro::Task<void> ConnectorSheet::saveWork(QPointer<ConnectorSheet> self, QPointer<ExtStore> ext, QPointer<Store> store,
                                           QString target, QJsonObject body, bool isNew) {
    if (!ext) co_return;
    // When this throws, nothing below runs: the typed token stays in the field for another try,
    // and finish() tells the failure.
    const ExtItem it = co_await ext->put(target, body);
    if (self && isNew) self->pending_ = target;
    if (store) report(store, it);
    if (!self) co_return;
    self->token_.clear();
    // The field is looked up now, after the wait, because the store's change may have rebuilt the
    // body and replaced it.
    if (self->tokenField_) self->tokenField_->setText(QString());
    self->sync();
    if (isNew) self->dismiss();
}

void ConnectorSheet::enableNoAuth() {
    if (isBusy()) return;
    QPointer<ExtStore> ext(&ext_);
    QPointer<Store> store(&store_);
    const QString id = id_;
    start(QStringLiteral("none"), std::nullopt, [=] { return noAuthWork(ext, store, id); });
}

QCoro::Task<void> ConnectorSheet::noAuthWork(QPointer<ExtStore> ext, QPointer<Store> store, QString id) {
    if (!ext) co_return;
    // Sends neither a token nor data, just that the connector is on.
    const QJsonObject body{{QStringLiteral("kind"), QStringLiteral("connector")}, {QStringLiteral("enabled"), true}};
    const ExtItem it = co_await ext->put(id, body);
    if (store) report(store, it);
}

void ConnectorSheet::oauth() {
    if (isBusy()) return;
    const Cabinet::Connector* d = def();
    if (!d && !usableAddress(url_)) return;
    const bool fresh = isNew();
    const QString id = fresh ? pending_.value_or(ExtRecord::newId(QStringLiteral("mcp"))) : id_;
    // The name for the closing notice: the catalogue's, else the one typed, else a general one.
    const QString shown = d ? d->name : !name_.trimmed().isEmpty() ? name_ : L("MCP server");
    const QJsonObject data{{"url", url_.trimmed()}, {"name", name_}};
    QPointer<ConnectorSheet> self(this);
    QPointer<ExtStore> ext(&ext_);
    QPointer<Store> store(&store_);
    // Noted before the work starts, as storing the record would change the answer.
    const bool hasDef = d, hasRecord = it().has_value();
    start(QStringLiteral("oauth"), std::nullopt,
          [=] { return oauthWork(self, ext, store, id, fresh, hasDef, hasRecord, shown, data); });
}

// Runs in three steps: store the record if there is none, sign in, then read the extensions again.
// A failure in any step ends the work and is told by finish(), except a sign-in the user gave up.
QCoro::Task<void> ConnectorSheet::oauthWork(QPointer<ConnectorSheet> self, QPointer<ExtStore> ext,
                                            QPointer<Store> store, QString id, bool isNew, bool hasDef, bool hasRecord,
                                            QString shownName, QJsonObject newData) {
    Q_UNUSED(hasDef);
    if (!ext) co_return;
    // The sign-in is given just an id, so a new server's address and name have to be stored under
    // that id first.
    if (isNew) {
        const QJsonObject body{{QStringLiteral("kind"), QStringLiteral("connector")},
                               {QStringLiteral("enabled"), true},
                               {QStringLiteral("data"), newData}};
        co_await ext->put(id, body);
        // Remembered before the sign-in, which may fail or be given up: the next try then goes on
        // with this record.
        if (self) self->pending_ = id;
    } else if (!hasRecord && id != QLatin1String("github")) {
        const QJsonObject body{{QStringLiteral("kind"), QStringLiteral("connector")},
                               {QStringLiteral("enabled"), true}};
        co_await ext->put(id, body);
    }
    // The window (and with it the Store) may have gone while the record was stored.
    if (!store) co_return;
    std::exception_ptr failed;
    bool gaveUp = false;
    try {
        co_await store->connectOAuth(id);
    } catch (const AuthFlowError& e) {
        // The user gave up the sign-in: nothing to tell.
        gaveUp = e.kind == AuthFlowError::Kind::cancelled;
        failed = std::current_exception();
    } catch (...) {
        failed = std::current_exception();
    }
    // Ending normally keeps finish() silent, as these actions pass it no success text.
    if (gaveUp) co_return;
    if (failed) std::rethrow_exception(failed);
    // Read again before the notice, so the list already has what the sign-in changed when the user
    // is told of it.
    if (ext) co_await ext->load();
    if (!store) co_return;
    const QString connected = L("{name} connected", {{"name", shownName}});
    store->notify(connected, std::nullopt, true);
    // A new server's sheet has done its work and closes; the sheet of an existing connector stays
    // open.
    if (self && isNew) self->dismiss();
}

}  // namespace tavlen
