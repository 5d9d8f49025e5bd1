#pragma once
#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

namespace tavlen {

class ConnectPage;
class IssuesList;
class SetupCheckView;

// The last step of the connect guide: the model test from inside the
// application, the known problems of the chosen tool and of every tool, and
// the checker of the address and key the user typed into the tool.
class ConnectCheckStep : public QWidget {
public:
    using Pair = std::pair<QString, QString>;
    static constexpr qreal kTestTop = 20, kCaption = 15, kCaptionTop = 32, kHint = 13, kHintTop = 6, kListTop = 12;

    ConnectCheckStep(ConnectPage& page, QWidget* parent = nullptr);

    // The tool's own problems, then the general ones it does not override:
    // a general problem whose title starts with three digits (a status
    // code) gives way to a tool problem that starts with the same three.
    static QList<Pair> issues(const QList<Pair>& guide, const QList<Pair>& common);
    // The wire format the checker uses: "openai" only for OpenAI tools.
    static QString wireFor(const QString& tool);

    IssuesList* issuesList() const { return issues_; }
    SetupCheckView* checker() const { return checker_; }

private:
    IssuesList* issues_;
    SetupCheckView* checker_;
};

}  // namespace tavlen
