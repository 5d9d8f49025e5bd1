#pragma once
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace tavlen {

class Btn;
class ConnectorsGrid;
class CreateSkillBanner;
class ExtStore;
class PageScroll;
class Pill;
class PluginsGrid;
class SearchField;
class SkillsGrid;
class Store;

// The Extensions page: three tab pills with their counts and the search
// field, then the section of the selected tab (Store::subPage: "" plugins,
// "connectors", "skills"). It owns the extension store for as long as it is
// shown, loads it when it opens, and opens the connector sheet and the skill
// editor over itself.
class ExtensionsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kHeaderGap = 8, kPillGap = 6, kHeaderBelow = 16, kSpinnerPad = 64;

    ExtensionsPage(Store& store, QWidget* parent = nullptr);
    ~ExtensionsPage() override;

    ExtStore& ext() const { return *ext_; }
    const QString& query() const { return q_; }
    const QList<Pill*>& pills() const { return pills_; }
    SearchField* searchField() const { return search_; }
    CreateSkillBanner* banner() const { return banner_; }
    PluginsGrid* plugins() const { return plugins_; }
    ConnectorsGrid* connectors() const { return connectors_; }
    SkillsGrid* skills() const { return skills_; }
    // The failure notice of a first load that did not come through, and its retry.
    QWidget* failure() const { return failure_; }
    Btn* retryButton() const { return retry_; }
    bool spinning() const;
    const std::optional<QString>& openConnector() const { return conn_; }
    const std::optional<QString>& openSkill() const { return skill_; }

    // Opens the connector sheet for an id ("+mcp" for a new server), or the skill editor ("+skill" for a new skill).
    void openConnectorSheet(const QString& id);
    void openSkillEditor(const QString& id);
    // The counts shown on the pills.
    int count(const QString& tab) const;

private:
    void syncPills();
    void rebuildContent();
    QCoro::Task<void> load();

    Store& store_;
    ExtStore* ext_;
    QString q_;
    QString tab_;
    std::optional<QString> conn_, skill_;
    bool wasLoaded_ = false;
    bool wasFailed_ = false;

    PageScroll* scroll_;
    SearchField* search_;
    QList<Pill*> pills_;
    QWidget* content_;
    QWidget* spinner_ = nullptr;
    QWidget* failure_ = nullptr;
    Btn* retry_ = nullptr;
    CreateSkillBanner* banner_ = nullptr;
    PluginsGrid* plugins_ = nullptr;
    ConnectorsGrid* connectors_ = nullptr;
    SkillsGrid* skills_ = nullptr;
};

}  // namespace tavlen
