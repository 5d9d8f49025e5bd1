#pragma once
#include <QBoxLayout>
#include <QList>
#include <QWidget>

#include "account/model_grid.h"
#include "service/paths.h"
#include "design/page_scroll.h"
#include "design/pill.h"
#include "design/test_model_button.h"
#include "design/text_block.h"
#include "service/model_info.h"
#include "state/store.h"

namespace tavlen {

// The models the service offers to the account, by vendor: a count, a row
// of tabs (all, or one vendor), a grid of model cards per vendor, and under
// them the chat model's name with the connection check. Reads the store's
// models and follows every change of them and of the chat model; the chosen
// tab is kept in the preference "tc-models-tab".
class ModelsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kBlockGap = 16, kGroupGap = 20, kHeadFont = 15;

    struct Group {
        QString id, title, shortName;
        QList<ModelInfo> models;
    };
    // The vendor groups that have models, in the table's order; a model
    // without a provider counts as Anthropic's.
    static QList<Group> groups(const QList<ModelInfo>& models);
    // The tab shown: the stored one when it is "all" or has a group.
    static QString shownTab(const QString& stored, const QList<Group>& groups);

    ModelsPage(Store& store, QWidget* parent = nullptr);

    QString tab() const { return Paths::prefs().value("tc-models-tab", "all").toString(); }
    void setTab(const QString& t) { Paths::prefs().setValue("tc-models-tab", t); }

    const QList<Pill*>& pills() const { return pills_; }
    // The vendor sections with their model cards.
    ModelGrid* grid() const { return grid_; }
    TestModelButton* testButton() const { return test_; }
    // Titles of the group headers shown now (none while one vendor is shown).
    QStringList sectionTitles() const { return sectionTitles_; }

protected:
    bool event(QEvent* e) override;

private:
    void rebuild();
    void syncSelected();
    void choose(const QString& tab);

    Store& store_;
    PageScroll* scroll_;
    QWidget* pillHost_;
    ModelGrid* grid_;
    TextBlock* selected_;
    QBoxLayout* foot_;
    TestModelButton* test_;
    QList<Pill*> pills_;
    QStringList sectionTitles_;
};

}  // namespace tavlen
