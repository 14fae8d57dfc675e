/*
 * Tests the application core in two ways. The parsing of the build description and the computing
 * of the axis factors are static functions, checked row by row from data tables. The translations
 * and the reaction of the axis factors to machine and configuration need a live core, built on the
 * runner's application object. Such a core finishes its start later from the event loop, so both
 * tests wait for isStarting to turn false, one before the core is destroyed and the other before
 * it uses the core's objects.
 */
#include "app/AApplication.h"
#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "core/machine/MachineDescriptor.h"
#include "tests/support/TestRegistry.h"
#include "visualizer/OctantView.h"

#include <QLocale>
#include <QTest>

class TestAApplication : public QObject
{
    Q_OBJECT
private slots:
    void buildInfo_data();
    void buildInfo();
    void translations_data();
    void translations();
    void axisFactors_data();
    void axisFactors();
    void axisFactorsFollowMachineAndKey457();
};

void TestAApplication::buildInfo_data()
{
    QTest::addColumn<QString>("describe");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("buildNumber");
    QTest::addColumn<QString>("revision");
    QTest::addColumn<QString>("isoDate");
    // The eight digits after the "g" are cut to seven in the revision. The date has two spaces
    // because __DATE__ pads a one-digit day, and the parser must accept that.
    QTest::newRow("tag, count, hash") << "v2.1-17-g5a0c3e9b" << "Mar  4 2025" << "17" << "5a0c3e9" << "2025-03-04";
    QTest::newRow("bare tag") << "v2.1" << "Mar  4 2025" << "Undefined" << "Undefined" << "2025-03-04";
    // Without the "-count-g" part there is nothing to tell a hash by, so even a text that is a
    // plain hash gives no revision.
    QTest::newRow("bare hash") << "5a0c3e9" << "Dec 16 2026" << "Undefined" << "Undefined" << "2026-12-16";
    // Text around the match is ignored: the prefix "release-" and the suffix "-dirty" change
    // nothing, and 3 and abcdef0 are still found.
    QTest::newRow("match anywhere") << "release-v4.4-3-gabcdef0-dirty" << "Jan  1 2026" << "3" << "abcdef0"
                                    << "2026-01-01";
    // Five digits are too few for a hash. The count 3 is then lost as well, since number and
    // revision are taken together or not at all.
    QTest::newRow("short hash") << "v4.4-3-gabc12" << "Jan  1 2026" << "Undefined" << "Undefined" << "2026-01-01";
    // The date is parsed apart from the description: a bad one gives an empty string and leaves
    // number and revision intact.
    QTest::newRow("unparsable date") << "v4.4-3-gabcdef0" << "someday" << "3" << "abcdef0" << "";
}

void TestAApplication::buildInfo()
{
    QFETCH(QString, describe);
    QFETCH(QString, date);
    QFETCH(QString, buildNumber);
    QFETCH(QString, revision);
    QFETCH(QString, isoDate);
    const AApplication::BuildInfo info = AApplication::parseBuildInfo(describe, date, QStringLiteral("09:15:02"));
    QCOMPARE(info.buildNumber, buildNumber);
    QCOMPARE(info.revision, revision);
    QCOMPARE(info.buildDate, isoDate);
    QCOMPARE(info.buildTime, QStringLiteral("09:15:02"));
}

void TestAApplication::translations_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("ownText");
    QTest::addColumn<QString>("qtText");
    // The files lie in "translations" beside the test executable, made by lrelease.
    QTest::newRow("both files") << "de_DE" << QStringLiteral("Öffnen") << "Abbrechen";
    // The program's own texts and Qt's are loaded independently, so a missing own file leaves
    // "Open" in the source language while Qt's button is still translated.
    QTest::newRow("only Qt's file") << "fr_FR" << "Open" << "Annuler";
    QTest::newRow("no files") << "it_IT" << "Open" << "Cancel";
}

void TestAApplication::translations()
{
    QFETCH(QString, locale);
    QFETCH(QString, ownText);
    QFETCH(QString, qtText);
    // A default-constructed QLocale copies the current default, so this keeps the runner's locale
    // for the restore below.
    const QLocale saved;
    QLocale::setDefault(QLocale(locale));
    {
        // The locale must be set before this line, because the translated texts are expected right
        // after construction, before the deferred start has run.
        AApplication core(qApp);
        QCOMPARE(QCoreApplication::translate("frmMain", "Open"), ownText);
        QCOMPARE(QCoreApplication::translate("QDialogButtonBox", "Cancel"), qtText);
        // Let the deferred start run before the core goes away.
        QTRY_VERIFY(!core.isStarting());
    }
    QLocale::setDefault(saved);
    // The translators died with the core.
    QCOMPARE(QCoreApplication::translate("frmMain", "Open"), QStringLiteral("Open"));
}

using Factors = QList<float>;

// On a lathe the Y factor is -1 when the key's number contains the bit of value 2: 6 is 4+2 and 7
// is 4+2+1, so both mirror, while 5 is 4+1 and does not. X and Z stay 1 in every row.
void TestAApplication::axisFactors_data()
{
    QTest::addColumn<int>("machine");
    QTest::addColumn<QString>("key457");
    QTest::addColumn<Factors>("factors");
    const Factors plain{1, 1, 1};
    const Factors mirrored{1, -1, 1};
    QTest::newRow("lathe, mirroring bit") << int(machine::Lathe) << "2" << mirrored;
    QTest::newRow("lathe, 3") << int(machine::Lathe) << "3" << mirrored;
    QTest::newRow("lathe, 6") << int(machine::Lathe) << "6" << mirrored;
    QTest::newRow("lathe, 7") << int(machine::Lathe) << "7" << mirrored;
    QTest::newRow("lathe, 0") << int(machine::Lathe) << "0" << plain;
    QTest::newRow("lathe, 5") << int(machine::Lathe) << "5" << plain;
    // Text that is not a number counts as a key without the bit, not as an error.
    QTest::newRow("lathe, no number") << int(machine::Lathe) << "two" << plain;
    // The same key values that mirror a lathe leave a gantry plain, so the machine type decides
    // before the bit does.
    QTest::newRow("gantry, mirroring bit") << int(machine::Gantry) << "2" << plain;
    QTest::newRow("gantry, 7") << int(machine::Gantry) << "7" << plain;
}

void TestAApplication::axisFactors()
{
    QFETCH(int, machine);
    QFETCH(QString, key457);
    QFETCH(Factors, factors);
    controller::config::Config config(true, nullptr,
                                      {{int(controller::config::ConfigKeys::MISC_SETTINGS), key457}});
    const std::array<float, 3> computed = AApplication::axisFactors(machine, &config);
    QCOMPARE((Factors{computed[0], computed[1], computed[2]}), factors);
}

void TestAApplication::axisFactorsFollowMachineAndKey457()
{
    AApplication core(qApp);
    QTRY_VERIFY(!core.isStarting());
    OctantView *octant = core.octantView();
    controller::config::Config *config = core.controller()->config();
    const auto factorY = [octant]() { return octant->axisFactor(1); };
    QVERIFY(config->setValue(controller::config::ConfigKeys::MISC_SETTINGS, 2));
    // A gantry is never mirrored.
    QCOMPARE(factorY(), 1.0f);

    // The key already holds 2 here, so the change of machine alone must bring the recomputation.
    core.machineDescriptor()->setMachineType(machine::Lathe);
    QCOMPARE(factorY(), -1.0f);
    // Now the machine stays and the key moves: 4 lacks the bit of value 2 and gives 1, 6 contains
    // it and gives -1.
    QVERIFY(config->setValue(controller::config::ConfigKeys::MISC_SETTINGS, 4));
    QCOMPARE(factorY(), 1.0f);
    QVERIFY(config->setValue(controller::config::ConfigKeys::MISC_SETTINGS, 6));
    QCOMPARE(factorY(), -1.0f);

    // Another key changing does not recompute: the factor set by hand stays.
    octant->setAxisFactors(1, 1, 1);
    // The mirroring key is still 6 on a lathe, so a recomputation would bring back -1; reading 1
    // shows that none took place.
    QVERIFY(config->setValue(controller::config::ConfigKeys::TOOL_MODE, 2));
    QCOMPARE(factorY(), 1.0f);

    core.machineDescriptor()->setMachineType(machine::Gantry);
    QCOMPARE(factorY(), 1.0f);
}

QCNC_TEST(TestAApplication)
#include "TestAApplication.moc"
