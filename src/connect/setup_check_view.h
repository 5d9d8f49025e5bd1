#pragma once
#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <optional>
#include <utility>

#include "connect/connect_snippets.h"
#include "design/btn.h"
#include "design/t_field.h"
#include "state/store.h"

class QBoxLayout;

namespace tavlen {

// The last step of the connect guide: the user pastes the address and the
// key from their tool, presses "Check" and gets the verdict as marked lines,
// the correct address to copy when something is wrong, and for a key in the
// service's form a live test against the service.
//
// The live test runs on a network session of its own for each press: it
// carries only the typed key, keeps no cookies, cache or credentials and
// follows redirects only within the same origin. A press starts a new run;
// the answer of an older run is dropped. The key is sent nowhere else and
// not stored.
class SetupCheckView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kSpacing = 8, kNote = 12.5, kRowFont = 13.5, kMarkWidth = 16, kRowGap = 6;
    static constexpr int kTimeoutMs = 60'000;

    SetupCheckView(const QString& wire, const QString& origin, Store& store, QWidget* parent = nullptr);

    // Where the live test asks: the service's built-in web origin followed by
    // "/v1/models" (tests point it at their double).
    void setModelsUrl(const QUrl& url) { modelsUrl_ = url; }
    QUrl modelsUrl() const { return modelsUrl_; }

    const std::optional<ConnectSnippets::CheckResult>& result() const { return res_; }
    const std::optional<std::pair<bool, QString>>& live() const { return live_; }
    TField* addressField() const { return address_; }
    TField* keyField() const { return key_; }
    Btn* checkButton() const { return button_; }
    // The copy button of the correct address (hidden while all is right).
    QWidget* addressLink() const { return link_; }
    QWidget* findingsView() const { return findings_; }

    // Whether a cleaned key may be tested live: the service's prefix and
    // printable ASCII only.
    static bool qualifies(const QString& key);

Q_SIGNALS:
    // After every change of the verdict or the live line.
    void changed();

protected:
    bool event(QEvent* e) override;

private:
    void run();
    QCoro::Task<void> liveTest(QString key, quint64 generation);
    void arrange();
    void refresh();

    QString wire_, origin_;
    QPointer<Store> store_;
    QUrl modelsUrl_;
    TField* address_;
    TField* key_;
    Btn* button_;
    QBoxLayout* fields_;
    QWidget* results_;
    QWidget* findings_;
    QWidget* addressRow_;
    QWidget* link_;
    std::optional<ConnectSnippets::CheckResult> res_;
    std::optional<std::pair<bool, QString>> live_;
    quint64 generation_ = 0;
};

}  // namespace tavlen
