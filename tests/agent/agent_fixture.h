#pragma once
// A repository session in a fresh folder that talks to the service double,
// with the GitHub double serving one repository "o/r".
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QTemporaryDir>

#include "../support/coro_wait.h"
#include "../support/github_double.h"
#include "../support/service_double.h"
#include "../support/shared_state.h"
#include "engine/agent_tools.h"
#include "engine/workspace.h"
#include "service/api.h"
#include "service/paths.h"

// Failures show texts as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tavlen {}
using namespace tavlen;

class AgentFixture : public ::testing::Test {
protected:
    // The GitHub double serves `owner`/`repo`.
    explicit AgentFixture(QByteArray owner = "o", QByteArray repo = "r") : gh{svc, std::move(owner), std::move(repo)} {}

    void SetUp() override {
        qunsetenv("TAVLEN_DEMO");
        Paths::setRootForTests(root.path());
        API::resetSharedForTests(svc.origin());
    }

    // Opens o/r at `branch` with these files as its tree and contents.
    void openRepo(const QList<GitFile>& files, const QString& branch = "main") {
        gh.tree(QUrl::toPercentEncoding(branch), files);
        QCoro::waitFor(ws.open(RepoSel{"o", "r", branch, "main"}));
    }

    AgentTools::Outcome call(const QString& name, const QString& args) {
        return QCoro::waitFor(AgentTools::run(name, args, ws));
    }

    QTemporaryDir root;
    PathsRootGuard rootBack;
    SharedApiGuard apiBack;
    ProgramEnvGuard envBack;
    ServiceDouble svc;
    GitHubDouble gh;
    Workspace ws;
};
