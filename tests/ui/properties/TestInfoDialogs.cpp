/*
 * Checks the texts and lifetime of the Bluetooth and controller information dialogs against a fake
 * board. The Bluetooth tests hold the board's answer back, so that a dialog can be examined before
 * the answer, changed by it, or closed ahead of it. The controller test compares the dialog before
 * and after the connection is opened. Both dialogs are deleted once closed, so the tests watch
 * them through QPointer.
 */
#include "controller/config/ConfigKeys.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/PanelRig.h"
#include "ui/StatePanel.h"
#include "ui/frmCncCtrl.h"
#include "ui/properties/frmBluetoothInfo.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using controller::config::ConfigKeys;
using uitest::PanelRig;

namespace {

// All four values go into one arg call, which replaces the markers in a single pass, so a "%1"
// inside the name stays as text. Chained calls would fill it in. The name must be given already
// escaped.
QString bluetoothText(const QString &on, const QString &name, const QString &pin, const QString &error)
{
    return QStringLiteral("<html><head/><body><p>Bluetooth configured: %1<br/>Device name: %2<br/>Pin code: %3<br/>"
                          "Error code: %4</p></body></html>")
        .arg(on, name, pin, error);
}

// A missing label gives an empty string, so the comparison fails with a message instead of a
// crash.
QString labelText(QDialog *dialog, const char *name)
{
    auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QString();
}

// The state panel on an open board whose Bluetooth module is configured,
// the "$BT" answer held until the test releases it.
struct BluetoothRig
{
    PanelRig rig;
    StatePanel *panel = nullptr;

    // The device type is set before the connection opens, so the board already has it when the
    // panel first reads from it. The checks stop at the first failure and give false.
    bool open()
    {
        rig.board.fake.setSetting(ConfigKeys::UART_DEVICE_TYPE, QStringLiteral("2"));
        panel = rig.create<StatePanel>();
        rig.host->show();
        return QTest::qWaitForWindowExposed(rig.host.get()) && rig.open()
            && rig.field(QStringLiteral("Sys"), QStringLiteral("256"));
    }

    // Clicks the panel's button with the answer held; the dialog it opened.
    frmBluetoothInfo *ask()
    {
        // The hold has to be in place before the click, or the answer could arrive before the
        // dialog's first text is compared.
        rig.board.fake.holdReplies(1, QStringLiteral("^\\$BT"));
        // The dialog has a button of this name too and is itself found below the panel, so an
        // earlier dialog should be gone before the next call.
        auto *button = panel->findChild<QToolButton *>(QStringLiteral("bluetoothButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        const QList<frmBluetoothInfo *> dialogs = panel->findChildren<frmBluetoothInfo *>();
        // Waiting until the fake holds an answer proves that the request arrived, so a later
        // release has something to let go. Null means no dialog or no request.
        if (dialogs.isEmpty() || !rig.waitFor([this]() { return rig.board.fake.isHolding(); }))
            return nullptr;
        return dialogs.last();
    }
};

} // namespace

// The controller and Bluetooth information dialogs.
class TestInfoDialogs : public QObject
{
    Q_OBJECT
private slots:
    void bluetoothFollowsTheAnswer();
    void bluetoothButtonTakesNoInput();
    void controllerBeforeAndAfterTheHandshake();
};

void TestInfoDialogs::bluetoothFollowsTheAnswer()
{
    BluetoothRig s;
    s.rig.board.fake.setBluetooth(
        {QStringLiteral("[BLUETOOTH:on]"), QStringLiteral("[NAME:x]"), QStringLiteral("[PIN:1234]"), QStringLiteral("[ERR CODE:abc]")});
    QVERIFY(s.open());
    QPointer<frmBluetoothInfo> dialog = s.ask();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Bluetooth"));
    // Nothing has been answered yet, so the dialog shows its defaults.
    QCOMPARE(labelText(dialog, "btInfoLabel"), bluetoothText("Off", "", "", "0"));

    // The answer changes it in place.
    s.rig.board.fake.release();
    // The lower case "on" is shown as "On", and the error code "abc", which is no number, as "0".
    QVERIFY(s.rig.waitFor([&dialog]() { return labelText(dialog, "btInfoLabel") == bluetoothText("On", "x", "1234", "0"); }));
    dialog->close();
    QVERIFY(s.rig.waitFor([&dialog]() { return dialog.isNull(); }));

    // A name is shown as it came, never as markup; a dialog closed while the
    // answer is on its way is gone safely.
    s.rig.board.fake.setBluetooth({QStringLiteral("[BLUETOOTH:ON]"), QStringLiteral("[NAME:<b>y</b> %1]")});
    QPointer<frmBluetoothInfo> closed = s.ask();
    QVERIFY(closed);
    // The new answer is still held, so the second dialog starts with the data of the previous one.
    QCOMPARE(labelText(closed, "btInfoLabel"), bluetoothText("On", "x", "1234", "0"));
    closed->close();
    QVERIFY(s.rig.waitFor([&closed]() { return closed.isNull(); }));
    s.rig.board.fake.release();
    // The answer that arrives after closing must still be taken in, because the next dialog is
    // expected to open with it.
    QVERIFY(s.rig.fence());

    QPointer<frmBluetoothInfo> again = s.ask();
    QVERIFY(again);
    // The second answer had no PIN line, so the pin is empty and the earlier 1234 is not carried
    // over.
    QCOMPARE(labelText(again, "btInfoLabel"), bluetoothText("On", "&lt;b&gt;y&lt;/b&gt; %1", "", "0"));
    s.rig.board.fake.release();
    QVERIFY(s.rig.fence());
}

void TestInfoDialogs::bluetoothButtonTakesNoInput()
{
    frmBluetoothInfo dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *button = dialog.findChild<QToolButton *>(QStringLiteral("bluetoothButton"));
    QCOMPARE(button->property("class").toString(), QStringLiteral("btn"));
    QCOMPARE(button->iconSize(), QSize(80, 80));
    // The spy must exist before the input is sent, as it records only later signals. Both mouse
    // and space bar are tried, since either normally clicks a tool button.
    QSignalSpy clicks(button, &QToolButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicks.size(), 0);
    QCOMPARE(labelText(&dialog, "btInfoLabel"), bluetoothText("Off", "", "", "0"));
}

void TestInfoDialogs::controllerBeforeAndAfterTheHandshake()
{
    testsupport::ControllerBoard board;
    frmCncCtrl before;
    // The connection is not open yet, so each field falls back to "Not set" or "Undefined".
    before.setInfo(*board.controller->cncInfo());
    QCOMPARE(before.windowTitle(), QStringLiteral("CNC controller"));
    QCOMPARE(labelText(&before, "lblCncController"),
             QStringLiteral("<html><head/><body><p>Board name: Not set<br/>Board serial: Not set<br/>Firmware version: "
                            "Undefined<br/>Fimware revision: Undefined<br/>Build date: Undefined Undefined</p></body></html>"));

    // A name holding a placeholder and markup shows as it came.
    QStringList info = board.fake.buildInfo();
    for (QString &line : info) {
        if (line.startsWith(QLatin1String("[BOARD NAME:")))
            line = QStringLiteral("[BOARD NAME:A%9 <b>x</b>]");
    }
    // The changed name must be in the fake before openTcp, since the dialog shows what the
    // handshake read.
    board.fake.setBuildInfo(info);
    QVERIFY(board.openTcp());
    frmCncCtrl *after = showCncControllerDialog(nullptr, *board.controller->cncInfo());
    // The dialog has no parent to delete it, so the guard turning null proves that closing does;
    // the plain pointer must not be used after that.
    QPointer<frmCncCtrl> guard(after);
    QVERIFY(after->isVisible());
    QCOMPARE(labelText(after, "lblCncController"),
             QStringLiteral("<html><head/><body><p>Board name: A%9 &lt;b&gt;x&lt;/b&gt;<br/>Board serial: ABC123456<br/>"
                            "Firmware version: 4.4.40<br/>Fimware revision: g1a2b3c4<br/>Build date: 2024-03-15 "
                            "10:20:30UTC</p></body></html>"));
    after->close();
    QVERIFY(testsupport::waitFor([&guard]() { return guard.isNull(); }));
}

QCNC_TEST(TestInfoDialogs)
#include "TestInfoDialogs.moc"
