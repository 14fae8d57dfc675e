#include "app/Application.h"
#include "logger/LogFileWriter.h"
#include "logger/Logger.h"
#include "logger/LogsEmitter.h"
#include "settings/MainSettings.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tests/support/TestRegistry.h"
#include "ui/settings/LogSettingsWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// The messages of the log files, each as its type and text.
QStringList logged(const QString &folder)
{
    QStringList lines;
    QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.contains(QLatin1String("[journal]")))
                lines << line.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + line.section(QLatin1Char(')'), -1).trimmed();
        }
    }
    return lines;
}

} // namespace

// The journal page with its adapter as the root, over a real MainSettings,
// and the real logger wired to the settings as the application wires it,
// writing into a "Syslog" folder of the test's own.
class TestJournalPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void itemsAndDefaults();
    void sizeAboveTheRange();
    void storedValuesReachTheLogger();

private:
    template<typename W>
    W *child(const char *name) const
    {
        return m_page->findChild<W *>(QLatin1String(name));
    }

    std::unique_ptr<MainSettings> m_settings;
    std::unique_ptr<LogSettingsWidget> m_page;
};

void TestJournalPage::init()
{
    m_settings = std::make_unique<MainSettings>();
    m_page = std::make_unique<LogSettingsWidget>();
    m_page->setup(m_settings.get());
    m_page->loadAll();
}

void TestJournalPage::cleanup()
{
    m_page.reset();
    m_settings.reset();
}

void TestJournalPage::itemsAndDefaults()
{
    auto *severity = child<QComboBox>("comboBoxLogSeverity");
    QStringList items;
    for (int i = 0; i < severity->count(); ++i)
        items << severity->itemText(i);
    QCOMPARE(items, (QStringList{"Debug", "Info", "Warning", "Critical", "Fatal"}));
    QVERIFY(child<QCheckBox>("checkBoxEnableJournal")->isChecked());
    QCOMPARE(severity->currentText(), QStringLiteral("Info"));
    QCOMPARE(child<QSpinBox>("spinBoxMaxSize")->value(), 50);

    // The index is the level, in both directions.
    m_settings->syslogSeverity.setValue(4);
    m_page->loadAll();
    QCOMPARE(severity->currentText(), QStringLiteral("Fatal"));
    severity->setCurrentIndex(2);
    m_page->saveAll();
    QCOMPARE(m_settings->syslogSeverity.value(), 2);
}

void TestJournalPage::sizeAboveTheRange()
{
    m_settings->syslogMaxSize.setValue(500);
    m_page->loadAll();
    QCOMPARE(child<QSpinBox>("spinBoxMaxSize")->value(), 200);
    // Edited, the field's value is stored.
    child<QSpinBox>("spinBoxMaxSize")->setValue(120);
    m_page->saveAll();
    QCOMPARE(m_settings->syslogMaxSize.value(), 120);
}

void TestJournalPage::storedValuesReachTheLogger()
{
    QVERIFY(!logger::Logger::current());
    testsupport::TempDir dir;
    QPointer<logger::Logger> log = logger::Logger::instance(nullptr, dir.filePath(QStringLiteral("Syslog")));
    log->emitter()->setInterval(20);
    log->fileWriter()->setWriteInterval(40);
    Application::connectLogSettings(m_settings.get(), log);
    log->start();

    const QString folder = log->logsDirectory();
    // The logger looks at its settings again when it takes a message in: a
    // message is waited for in the file before the settings change.
    const auto written = [&folder](const QString &line) {
        return testsupport::waitFor([&]() { return logged(folder).contains(line); });
    };
    qWarning("[journal] warning at Info");
    QVERIFY(written(QStringLiteral("Warning warning at Info")));
    child<QComboBox>("comboBoxLogSeverity")->setCurrentText(QStringLiteral("Critical"));
    m_page->saveAll();
    qWarning("[journal] warning at Critical");
    qCritical("[journal] critical at Critical");
    QVERIFY(written(QStringLiteral("Critical critical at Critical")));
    // Off: nothing at all, whatever the level; level and size are kept.
    child<QCheckBox>("checkBoxEnableJournal")->setChecked(false);
    m_page->saveAll();
    qCritical("[journal] critical while off");
    QCOMPARE(m_settings->syslogSeverity.value(), 3);
    QCOMPARE(m_settings->syslogMaxSize.value(), 50);
    child<QCheckBox>("checkBoxEnableJournal")->setChecked(true);
    m_page->saveAll();
    qCritical("[journal] critical on again");

    delete log;
    QCOMPARE(logged(folder), (QStringList{"Warning warning at Info", "Critical critical at Critical",
                                          "Critical critical on again"}));
}

QCNC_TEST(TestJournalPage)
#include "TestJournalPage.moc"
