/*
 * Runs each test on a real "hotkeys.ini" and follows values both ways. A hand-written file goes in
 * through Actions::install() and is judged by what the holders report; a save or applyFrom() goes
 * out and is judged by the bytes on disk or by a separate QSettings. The file therefore has to be
 * written before install() is called. The tests share the file helper in m_files, which init()
 * creates and cleanup() deletes around each test function and each data row.
 */
#include "input/Actions.h"
#include "input/HotKeySettings.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"

#include <QFileInfo>
#include <QSettings>
#include <QTest>

using namespace hotkey;

// "hotkeys.ini" beside the program: what a save writes, how each kind of
// value reads back, and that nothing is written when nothing changed.
class TestHotKeySettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void savedDefaults();
    void values_data();
    void values();
    void unknownEntriesGoAtTheNextSave();
    void applyFromWritesOnlyChanges();
    void textsBeyondTheBmpSurviveASave();

private:
    // Gives the raw bytes, where QSettings would hide comments, quoting and escapes. A file that
    // can't be opened gives the same empty array as an empty file.
    QByteArray fileContent() const;
    // Owned here, and valid from init() to cleanup(); null outside a running test.
    testsupport::FilesBesideProgram *m_files = nullptr;
};

void TestHotKeySettings::init()
{
    m_files = new testsupport::FilesBesideProgram({"hotkeys.ini"});
}

void TestHotKeySettings::cleanup()
{
    delete m_files;
    m_files = nullptr;
}

void TestHotKeySettings::textsBeyondTheBmpSurviveASave()
{
    // No key sequence holds such a character, but the file is written by the
    // same storage as every other: a text put into it comes back whole.
    const QString text = QString::fromUtf8("active_1 | \xF0\x9F\x98\x80, F3");
    Actions actions;
    actions.install();
    {
        // The inner block ends the life of the settings object before the bytes are read, so
        // nothing is left pending in it.
        HotKeySettings file;
        file.save(&actions);
        // Set after save(), because a save drops entries that belong to no action.
        file.setValue(QStringLiteral("COMMON/NOTE"), text);
    }
    // Searching the bytes demands plain UTF-8: an escaped spelling of the character would fail
    // here even if it read back correctly.
    QVERIFY(fileContent().contains(text.toUtf8()));
    // Qt shares parsed settings between objects on the same path within a process. Under a new
    // path the reader has to start from the bytes on disk.
    const QString copy = m_files->path(QStringLiteral("hotkeys-copy.ini"));
    // QFile::copy() refuses to overwrite, so a copy left by an aborted run has to go first.
    QFile::remove(copy);
    QVERIFY(QFile::copy(m_files->path(QStringLiteral("hotkeys.ini")), copy));
    QSettings read(copy, QSettings::IniFormat);
    // The codec must be set before the first value is read.
    read.setIniCodec("UTF-8");
    // The comma is tested too: unquoted, it would make the value a list of two, and toString() of
    // such a list is empty.
    QCOMPARE(read.value(QStringLiteral("COMMON/NOTE")).toString(), text);
    QCOMPARE(read.value(QStringLiteral("COMMON/HOTKEYS_ON_OFF")).toString(), QStringLiteral("active_1 | ScrollLock, F3"));
    QFile::remove(copy);
}

QByteArray TestHotKeySettings::fileContent() const
{
    QFile file(m_files->path(QStringLiteral("hotkeys.ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestHotKeySettings::savedDefaults()
{
    QCOMPARE(HotKeySettings::filePath(), m_files->path(QStringLiteral("hotkeys.ini")));
    Actions actions;
    actions.install();
    // The temporary is destroyed at the end of this statement, before the file is opened again for
    // reading.
    HotKeySettings().save(&actions);
    QSettings file(m_files->path(QStringLiteral("hotkeys.ini")), QSettings::IniFormat);
    // The comparison covers order and number: a fifth group fails it just as a missing one does.
    QCOMPARE(file.childGroups(), (QStringList{"COMMON", "GCODE", "JOGGING", "SPINDLE"}));
    QCOMPARE(file.value(QStringLiteral("COMMON/HOTKEYS_ON_OFF")).toString(), QStringLiteral("active_1 | ScrollLock, F3"));
    // An action without keys still gets an entry, with its flag and nothing after the bar.
    QCOMPARE(file.value(QStringLiteral("JOGGING/JOG_MOD_FAST")).toString(), QStringLiteral("active_1 | "));
    QCOMPARE(file.value(QStringLiteral("JOGGING/JOG_MOD_1MM")).toString(), QStringLiteral("active_1 | "));
    QCOMPARE(file.value(QStringLiteral("JOGGING/JOG_X_LEFT")).toString(), QStringLiteral("active_1 | 4"));
    QCOMPARE(file.value(QStringLiteral("GCODE/GCODE_SEND")).toString(), QStringLiteral("active_1 | Return, Enter"));
    file.beginGroup(QStringLiteral("JOGGING"));
    QCOMPARE(file.childKeys().size(), 22);
}

void TestHotKeySettings::values_data()
{
    // The entry as it stands in the file (written by hand: INI text).
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("line");
    // The number under which holders() keeps the action; values() checks that the entry's name is
    // found there, so a shifted numbering fails.
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("active");
    QTest::newRow("inactive") << "JOGGING" << "JOG_Y_AHEAD" << QByteArray("JOG_Y_AHEAD=active_0 | Ctrl+J") << 15
                              << "Ctrl+J" << false;
    QTest::newRow("no keys") << "COMMON" << "CONSOLE" << QByteArray("CONSOLE=active_1 | ") << 2 << "" << true;
    // Without the "active_" prefix the whole value is taken as keys, and the action counts as
    // active.
    QTest::newRow("plain keys") << "COMMON" << "CONSOLE" << QByteArray("CONSOLE=F5") << 2 << "F5" << true;
    QTest::newRow("prefix only") << "COMMON" << "CONSOLE" << QByteArray("CONSOLE=active_1") << 2 << "" << true;
    QTest::newRow("other flag digit") << "COMMON" << "CONSOLE" << QByteArray("CONSOLE=active_x | F6") << 2 << "F6"
                                      << true;
    // A QKeySequence holds at most four combinations, so F9 is dropped and the first four stay.
    QTest::newRow("five keys, quoted") << "SPINDLE" << "SPINDLE_ON_OFF"
                                       << QByteArray("SPINDLE_ON_OFF=\"active_1 | F5, F6, F7, F8, F9\"") << 25
                                       << "F5, F6, F7, F8" << true;
    // Without quotes the INI reader splits the value at its commas.
    QTest::newRow("two keys, no quotes") << "COMMON" << "HOTKEYS_ON_OFF"
                                         << QByteArray("HOTKEYS_ON_OFF=active_0 | F11, F12") << 1 << "F11, F12" << false;
    QTest::newRow("send or pause stays usable") << "GCODE" << "GCODE_SEND_PAUSE"
                                                << QByteArray("GCODE_SEND_PAUSE=active_0 | Space") << 30 << "Space"
                                                << false;
}

void TestHotKeySettings::values()
{
    QFETCH(QString, section);
    QFETCH(QString, entry);
    QFETCH(QByteArray, line);
    QFETCH(int, id);
    QFETCH(QString, keys);
    QFETCH(bool, active);
    // For "plain keys" this writes "[COMMON]", then "CONSOLE=F5", each on its own line.
    QVERIFY(m_files->write(QStringLiteral("hotkeys.ini"), "[" + section.toLatin1() + "]\n" + line + "\n"));
    Actions actions;
    actions.install();
    SerializableHolder *holder = actions.holders().value(id);
    QCOMPARE(holder->key(), entry);
    QCOMPARE(holder->keySequence().toString(QKeySequence::PortableText), keys);
    QCOMPARE(holder->isActive(), active);
    // The default stays the table's.
    QVERIFY(!holder->defaultKeys().isEmpty());
    // Row 30 is stored as inactive and yet must be unblocked; for the other rows the flag decides,
    // so row 15 with active_0 is blocked.
    if (id == HotKeys::GCODE_SEND_PAUSE)
        QVERIFY(holder->isUnblocked());
    else
        QCOMPARE(holder->isUnblocked(), active);
}

void TestHotKeySettings::unknownEntriesGoAtTheNextSave()
{
    QVERIFY(m_files->write(QStringLiteral("hotkeys.ini"),
                           "[COMMON]\nEMPTY=active_1 | F8\nCONSOLE=active_1 | F6\n[OTHER]\nX=1\n"));
    Actions actions;
    actions.install();
    QCOMPARE(actions.action(HotKeys::CONSOLE)->keySequence().toString(QKeySequence::PortableText), QStringLiteral("F6"));
    // An empty name is the answer for a key that no action holds: F8 stood under an unlisted entry
    // and was never taken over.
    QCOMPARE(actions.findByKeyText(QStringLiteral("F8")).first, QString());
    HotKeySettings().save(&actions);
    QSettings file(m_files->path(QStringLiteral("hotkeys.ini")), QSettings::IniFormat);
    QVERIFY(!file.childGroups().contains(QStringLiteral("OTHER")));
    QVERIFY(!file.contains(QStringLiteral("COMMON/EMPTY")));
    QCOMPARE(file.value(QStringLiteral("COMMON/CONSOLE")).toString(), QStringLiteral("active_1 | F6"));
}

void TestHotKeySettings::applyFromWritesOnlyChanges()
{
    // The leading comment and the single entry make a rewrite visible, since a save writes the
    // entries of all four groups.
    const QByteArray handWritten("; kept as written\n[COMMON]\nCONSOLE=active_1 | F2\n");
    QVERIFY(m_files->write(QStringLiteral("hotkeys.ini"), handWritten));
    Actions live;
    live.install();
    // Installed from the same file, so the two registries agree and the first applyFrom() finds no
    // difference.
    Actions copy;
    copy.install();
    live.applyFrom(copy);
    QCOMPARE(fileContent(), handWritten);

    // One flag and one key are changed, in the copy alone. Switching JOG_STOP off keeps its key,
    // hence "active_0 | 5" below.
    copy.action(HotKeys::JOG_STOP)->setActive(false);
    copy.action(HotKeys::CONSOLE)->setKeySequence(QKeySequence(QStringLiteral("F7")));
    live.applyFrom(copy);
    QVERIFY(!live.action(HotKeys::JOG_STOP)->isActive());
    QCOMPARE(live.action(HotKeys::CONSOLE)->keySequence().toString(QKeySequence::PortableText), QStringLiteral("F7"));
    QSettings file(m_files->path(QStringLiteral("hotkeys.ini")), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("JOGGING/JOG_STOP")).toString(), QStringLiteral("active_0 | 5"));
    QCOMPARE(file.value(QStringLiteral("COMMON/CONSOLE")).toString(), QStringLiteral("active_1 | F7"));
}

// A Q_OBJECT class defined in a .cpp needs its moc output included after the class, as the next
// line does.
QCNC_TEST(TestHotKeySettings)
#include "TestHotKeySettings.moc"
