// The demonstration's agent run shows what a real run shows: each of its
// steps, called with its own arguments by the real tools on the run's
// repository (served by the GitHub double), answers with the step's output,
// label and diff, and leaves the changes and the proposal the demo shows.
#include <QUrl>

#include "agent_fixture.h"
#include "engine/demo_agent_run.h"
#include "model/message.h"

namespace {

class DemoRunTools : public AgentFixture {
protected:
    DemoRunTools() : AgentFixture("acme-labs", "greeter") {}
};

}  // namespace

TEST_F(DemoRunTools, EveryStepIsWhatTheRealToolAnswersOnTheRunsFiles) {
    const RepoSel repo = DemoAgentRun::repo();
    QList<GitFile> tree;
    for (const auto& [path, text] : DemoAgentRun::files()) tree.append(GitFile{path, text.toUtf8()});
    gh.tree(QUrl::toPercentEncoding(repo.branch), tree);
    QCoro::waitFor(ws.open(repo));
    ASSERT_EQ(ws.paths().size(), tree.size()) << ws.treeError().value_or(QString()).toStdString();

    const QList<Message> conversation = DemoAgentRun::conversation();
    ASSERT_EQ(conversation.size(), 2);
    const QList<ToolStep> steps = conversation[1].steps;
    ASSERT_EQ(steps.size(), 9);
    for (const ToolStep& step : steps) {
        SCOPED_TRACE(step.id.toStdString() + " " + step.name.toStdString());
        const AgentTools::Outcome real = QCoro::waitFor(AgentTools::run(step.name, step.args, ws));
        EXPECT_FALSE(real.isError) << real.text.toStdString();
        EXPECT_EQ(step.output, real.text);
        EXPECT_EQ(step.label, real.label ? real.label : AgentTools::label(step.name, step.args));
        EXPECT_EQ(step.diff, real.diff);
        EXPECT_EQ(step.status, ToolStep::Status::done);
    }
    EXPECT_EQ(ws.changes(), DemoAgentRun::changes());
    EXPECT_EQ(ws.proposal(), DemoAgentRun::proposal());
}
