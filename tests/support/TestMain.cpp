#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <memory>

namespace testsupport {
std::vector<TestEntry> &testRegistry()
{
    static std::vector<TestEntry> registry;
    return registry;
}
} // namespace testsupport

// Usage: tst_<folder> [TestClass [Qt Test options...]]
// Without a class name every registered class runs in turn.
int main(int argc, char **argv)
{
    using namespace testsupport;
    QString only;
    std::vector<char *> args{argv[0]};
    if (argc > 1 && argv[1][0] != '-') {
        only = QString::fromLocal8Bit(argv[1]);
        for (int i = 2; i < argc; ++i)
            args.push_back(argv[i]);
    } else {
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
    }

    // Application data (logs, saved state) goes to Qt's test locations, never
    // into the user's own folders; and to folders of this process alone, so
    // that two runs of the suite side by side never share one.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("qcnc-tests-%1").arg(QCoreApplication::applicationPid()));
    const QList<QStandardPaths::StandardLocation> privateLocations{
        QStandardPaths::GenericDataLocation, QStandardPaths::GenericConfigLocation,
        QStandardPaths::GenericCacheLocation};

    int failures = 0;
    bool found = false;
    for (const TestEntry &entry : testRegistry()) {
        if (!only.isEmpty() && entry.name != only)
            continue;
        found = true;
        int appArgc = 1;
        std::unique_ptr<QApplication> app;
        if (entry.app == AppKind::Gui)
            app = std::make_unique<QApplication>(appArgc, argv);
        std::unique_ptr<QObject> test(entry.create());
        failures += QTest::qExec(test.get(), int(args.size()), args.data());
    }
    for (QStandardPaths::StandardLocation location : privateLocations) {
        const QString folder = QStandardPaths::writableLocation(location) + QLatin1Char('/')
            + QCoreApplication::organizationName();
        QDir(folder).removeRecursively();
    }
    if (!found) {
        std::fprintf(stderr, "no test class named %s\n", qPrintable(only));
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
