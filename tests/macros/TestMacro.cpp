/*
 * Covers the macro record by itself, without a manager or a board: its default state, the text it
 * builds for a tool tip, the search for a hot key that is already taken, and its debug output. The
 * table-driven cases build a fresh MacroAction per row, with the description or key under test and
 * fixed values elsewhere. The free function splitHotKeys, which cuts a settings text into single
 * keys, is tested on its own.
 */
#include "macros/Macro.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

// The macro record: its defaults, the button tool tip and the hot-key
// conflict test the input devices' settings rely on.
class TestMacro : public QObject
{
    Q_OBJECT
private slots:
    void defaultMacroIsGlobalShownAndUnstored();
    void toolTip_data();
    void toolTip();
    void conflictingKey_data();
    void conflictingKey();
    void splitHotKeys_data();
    void splitHotKeys();
    void debugForm();
};

void TestMacro::defaultMacroIsGlobalShownAndUnstored()
{
    MacroAction macro;
    QVERIFY(macro.isGlobal());
    QVERIFY(macro.isShown());
    QVERIFY(!macro.isHidden());
    QVERIFY(!macro.isTemporary());
    QCOMPARE(macro.controllerId(), 0);
    QCOMPARE(macro.baseId(), 0);
    QCOMPARE(macro.index(), 0);
    // A default macro has the null id, which prints as zeros. Stored macros in these tests get a
    // random one.
    QCOMPARE(macro.id().toString(), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    QVERIFY(macro.hotKey().isEmpty());
    QVERIFY(!macro.isUserMacro());
    QCOMPARE(macro.parent(), nullptr);
}

void TestMacro::toolTip_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("both") << "Probe Z" << "F5" << "Probe Z (F5)";
    QTest::newRow("no key") << "Probe Z" << "" << "Probe Z";
    QTest::newRow("no description") << "" << "F5" << "F5";
    QTest::newRow("neither") << "" << "" << "";
    // A description with a placeholder is taken as it is.
    QTest::newRow("percent") << "Run %1" << "Ctrl+Shift+P" << "Run %1 (Ctrl+Shift+P)";
}

void TestMacro::toolTip()
{
    QFETCH(QString, description);
    QFETCH(QString, key);
    QFETCH(QString, toolTip);
    // An empty key text gives an empty QKeySequence, so those rows also check that no "()" is left
    // behind.
    MacroAction macro(QUuid::createUuid(), 0, 0, QStringLiteral("m"), description, QString(), QKeySequence(key));
    QCOMPARE(macro.toolTipText(), toolTip);
}

void TestMacro::conflictingKey_data()
{
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("conflict");
    QTest::newRow("second of two") << "Ctrl+B" << "Ctrl+A, Ctrl+B" << "Ctrl+B";
    QTest::newRow("none") << "Ctrl+B" << "Ctrl+A" << "";
    QTest::newRow("no hot key") << "" << "Ctrl+A, Ctrl+B" << "";
    // The asked text may separate keys by comma or bar and put them in quotes. The answer is the
    // bare key that matched, or an empty text.
    QTest::newRow("quoted, bar") << "F2" << "\"Ctrl+B\" | F2" << "F2";
    // Keys are compared as text: the macro's sequence reads "Ctrl+B", which differs from "ctrl+b".
    QTest::newRow("case matters") << "Ctrl+B" << "ctrl+b" << "";
    // "F3, F4" is one sequence of two chords. Being asked for F4 alone is already a conflict, and
    // only that chord is returned.
    QTest::newRow("first of own chords") << "F3, F4" << "F4" << "F4";
}

void TestMacro::conflictingKey()
{
    QFETCH(QString, own);
    QFETCH(QString, asked);
    QFETCH(QString, conflict);
    MacroAction macro(QUuid::createUuid(), 0, 0, QStringLiteral("m"), QString(), QString(), QKeySequence(own));
    QCOMPARE(macro.conflictingKey(asked), conflict);
}

void TestMacro::splitHotKeys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("quotes and blanks") << "\"Ctrl+B\" | F2" << QStringList{"Ctrl+B", "F2"};
    // Separators in a row, at the start or at the end produce empty pieces, which are dropped
    // rather than returned as keys.
    QTest::newRow("empty parts") << ",,F1,|,F2," << QStringList{"F1", "F2"};
    // Blanks between a quote and the key stay: the quote goes after the
    // white space was reduced.
    QTest::newRow("blank inside quotes") << "\"  F1\"" << QStringList{" F1"};
    QTest::newRow("inner runs") << "Ctrl +   B" << QStringList{"Ctrl + B"};
    // An empty text must give an empty list, not a list holding one empty key.
    QTest::newRow("empty") << "" << QStringList();
}

void TestMacro::splitHotKeys()
{
    QFETCH(QString, text);
    QFETCH(QStringList, keys);
    // The leading :: is needed because the test method of the same name hides the free function.
    QCOMPARE(::splitHotKeys(text), keys);
}

void TestMacro::debugForm()
{
    const QUuid id = QUuid::createUuid();
    MacroAction macro(id, 3, 7, QStringLiteral("zero"), QStringLiteral("d"), QStringLiteral("G0"), true, true, true, 0);
    QString text;
    // The cast selects the output of the base type. The temporary QDebug ends with this statement,
    // so the text is complete before it is compared, and trimmed() drops the blank that QDebug
    // adds.
    QDebug(&text) << static_cast<const Macro &>(macro);
    QCOMPARE(text.trimmed(),
             QStringLiteral("Macro{id:%1, index:7, name:zero, description:d, script:G0, hidden:1}").arg(id.toString()));
}

QCNC_TEST(TestMacro)
#include "TestMacro.moc"
