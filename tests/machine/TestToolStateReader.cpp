#include "controller/CncDataProvider.h"
#include "controller/CncStatus.h"
#include "controller/config/Config.h"
#include "machine/ToolStateReader.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using Keys = controller::config::ConfigKeys;

// Whether the tool really works: the status report's accessory field, and
// for a plasma torch the arc-OK input as well.
class TestToolStateReader : public QObject
{
    Q_OBJECT
private slots:
    void working_data();
    void working();
    void withoutController();
};

void TestToolStateReader::working_data()
{
    QTest::addColumn<QString>("config"); // "key=value" separated by blanks
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("working");

    const QString on = QStringLiteral("<Idle|Ov:100,100,100|A:S|Pn:%1>");
    QTest::newRow("spindle on") << "32=0" << on.arg(QString()) << true;
    QTest::newRow("spindle off") << "32=0" << "<Idle|Ov:100,100,100>" << false;
    // The arc-OK key is read only for a plasma torch.
    QTest::newRow("laser on, no arc-OK key") << "32=1" << on.arg(QString()) << true;
    QTest::newRow("torch on, arc OK") << "32=4 367=11" << on.arg(QStringLiteral("P11")) << true;
    QTest::newRow("torch on, no arc") << "32=4 367=11" << on.arg(QString()) << false;
    QTest::newRow("torch off, arc OK") << "32=4 367=11" << "<Idle|Ov:100,100,100|Pn:P11>" << false;
    // Keys a configuration may lack: a missing tool mode is a milling
    // machine, a torch without an arc-OK input is not known to work.
    QTest::newRow("no tool mode") << "" << on.arg(QString()) << true;
    QTest::newRow("torch, no arc-OK key") << "32=4" << on.arg(QStringLiteral("P11")) << false;
}

void TestToolStateReader::working()
{
    QFETCH(QString, config);
    QFETCH(QString, report);
    QFETCH(bool, working);

    controller::config::ConfigValues values;
    for (const QString &entry : config.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        values.insert(entry.section(QLatin1Char('='), 0, 0).toInt(), entry.section(QLatin1Char('='), 1));
    controller::config::Config configuration(false, nullptr, values);
    controller::CncStatus status;
    status.handleResponseLine(report);
    controller::CncDataProvider provider;
    provider.set(provider.configSlot, &configuration);
    provider.set(provider.cncStatusSlot, &status);

    ToolStateReader reader;
    reader.setController(&provider);
    QCOMPARE(reader.isToolWorking(), working);
}

void TestToolStateReader::withoutController()
{
    ToolStateReader reader;
    QVERIFY(!reader.isToolWorking());
    controller::CncDataProvider empty;
    reader.setController(&empty);
    QVERIFY(!reader.isToolWorking());
}

QCNC_TEST(TestToolStateReader)
#include "TestToolStateReader.moc"
