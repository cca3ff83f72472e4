#pragma once

// main() of the workflow tests: the program's application object (which starts the engine
// worker), the meta-types, a temporary data folder with the run's log file, and the sample
// site on the local server.

#include <QTest>

#include "core/global_holder.h"
#include "core/logger.h"
#include "qdependent/application.h"
#include "qdependent/resource_loader.h"
#include "tests/branch/workflow_harness.h"
#include "tests/support/privilege.h"
#include "tests/support/test_log.h"

#define SORVANE_WORKFLOW_TEST_MAIN(TestClass)                                 \
    int main(int argc, char** argv) {                                         \
        Sorvane::QDependent::Application app(argc, argv);                     \
        app.setQuitOnLastWindowClosed(false);                                 \
        Sorvane::QDependent::ResourceLoader::RegisterMetatypes();             \
        Sorvane::Core::GlobalHolder::Guid() = "workflow-test-run";            \
        Sorvane::Core::GlobalHolder::Fingerprint() = "workflow-test-machine"; \
        auto dataDir = Sorvane::Test::UseTempDataDir();                       \
        QString error;                                                        \
        if (!dataDir || !Sorvane::Branch::Testing::Site::Init(&error)) {      \
            qCritical("workflow test set-up failed: %s", qPrintable(error));  \
            return 1;                                                         \
        }                                                                     \
        /* The program runs as an ordinary user; the fixture regains root. */ \
        if (!Sorvane::Test::DropToUser()) {                                   \
            return 1;                                                         \
        }                                                                     \
        TestClass test;                                                       \
        const int code = QTest::qExec(&test, argc, argv);                     \
        /* Queued uploads are dropped, as after the program's event loop. */  \
        Sorvane::Core::Logger::EnableSending(false);                          \
        Sorvane::Branch::Testing::Site::Shutdown();                           \
        return code;                                                          \
    }
