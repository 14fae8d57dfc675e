#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

// Several Qt Test classes share one executable per folder; each registers
// itself here and the shared main runs the one named on the command line.
namespace testsupport {

enum class AppKind {
    Gui,  // the runner makes a QApplication
    None, // the class makes its own application object
};

struct TestEntry
{
    QString name;
    AppKind app;
    std::function<QObject *()> create;
};

std::vector<TestEntry> &testRegistry();

struct TestRegistration
{
    TestRegistration(const char *name, AppKind app, std::function<QObject *()> create)
    {
        testRegistry().push_back({QString::fromLatin1(name), app, std::move(create)});
    }
};

} // namespace testsupport

#define QCNC_TEST_MAIN_(Class, Kind) \
    static testsupport::TestRegistration qcncTestRegistration_##Class(#Class, Kind, []() -> QObject * { return new Class; });

// Registers a test class run under a QApplication (offscreen unless the test runs under Xvfb).
#define QCNC_TEST(Class) QCNC_TEST_MAIN_(Class, testsupport::AppKind::Gui)
// Registers a test class that builds the application object itself.
#define QCNC_TEST_NOAPP(Class) QCNC_TEST_MAIN_(Class, testsupport::AppKind::None)
