#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"
#include "ui/MainView.h"
#include "ui/RevolvingAxisPanel.h"
#include "ui/properties/AxesCoordTable.h"
#include "ui/properties/ConfigApplyChain.h"
#include "ui/properties/frmCncProperties.h"
#include "ui_RevolvingAxisPanel.h"
#include "ui_frmCncProperties.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using uitest::WindowRig;

namespace {

frmCncProperties *openProperties(WindowRig &rig)
{
    rig.window->findChild<QAction *>(QStringLiteral("action_Properties"))->trigger();
    frmCncProperties *dialog = frmCncProperties::instance();
    if (!dialog || !rig.waitFor([dialog]() { return dialog->mgmtState() == frmCncProperties::Idle; }))
        return nullptr;
    dialog->setCommandInterval(5);
    rig.drain();
    return dialog;
}

void enter(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

// The Properties action of the main window: the dialog it opens, the
// rotary axis panel taking its resolution out of what OK sends, and the
// alarm and error boxes over the dialog while it is on screen.
class TestPropertiesInWindow : public QObject
{
    Q_OBJECT
private slots:
    void boxesOverTheDialogWhileShown();
    void rotaryAxisPanelTakesItsResolution();
};

void TestPropertiesInWindow::boxesOverTheDialogWhileShown()
{
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    QPointer<frmCncProperties> dialog = openProperties(rig);
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), rig.window.get());
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());

    rig.board.fake.sendLine(QStringLiteral("error:20"));
    QVERIFY(rig.waitFor([&rig]() { return rig.window->lastMessage(); }));
    QCOMPARE(rig.window->lastMessage()->parentWidget(), dialog.data());
    rig.closeBoxes();

    // Hidden, it would take the box with it.
    dialog->hide();
    rig.board.fake.sendLine(QStringLiteral("error:21"));
    QVERIFY(rig.waitFor([&rig]() { return rig.window->lastMessage(); }));
    QCOMPARE(rig.window->lastMessage()->parentWidget(), rig.window.get());
    rig.closeBoxes();
    delete dialog.data();
}

void TestPropertiesInWindow::rotaryAxisPanelTakesItsResolution()
{
    WindowRig rig;
    rig.board.fake.setSetting(100, QStringLiteral("80.000"));
    rig.board.fake.setSetting(101, QStringLiteral("80.000"));
    rig.create();
    QVERIFY(rig.open());
    RevolvingAxisPanel *panel = rig.window->centralView()->revolvingAxisPanel();
    Ui::RevolvingAxisPanel *form = panel->form();
    form->cboAxisToRevolve->setCurrentText(QStringLiteral("Y"));
    enter(form->txtWorkpieceDiameter, QStringLiteral("50"));
    enter(form->txtReductionGear, QStringLiteral("1.5"));
    enter(form->txtMicrostepResolution, QStringLiteral("400"));
    form->chkActivateRevolvingAxis->setChecked(true);
    QVERIFY(rig.waitFor([&rig]() { return rig.board.fake.setting(101) == QLatin1String("3.820"); }));
    // The panel reads the configuration back after its change: that read is
    // over before the record of what the dialog sends starts.
    const auto readOver = [&rig]() {
        return rig.waitFor([&rig]() { return !rig.board.controller->isReadingConfig(); });
    };
    QVERIFY(readOver());

    frmCncProperties *dialog = openProperties(rig);
    QVERIFY(dialog);
    QVERIFY(readOver());
    rig.drain();
    rig.board.fake.clearRecord();
    auto *resolution = static_cast<BaseAxesCoordTable *>(dialog->stepMotorsRows().at(2));
    auto *rate = static_cast<BaseAxesCoordTable *>(dialog->stepMotorsRows().at(3));
    resolution->fields().at(0)->setValue(100);
    rate->fields().at(0)->setValue(800);
    dialog->form()->buttonBoxOkCancel->button(QDialogButtonBox::Ok)->click();
    QVERIFY(rig.waitFor([]() { return ConfigApplyChain::running() == 0; }));
    rig.drain();
    // The linear X resolution waits for the end of the mode; the rest goes.
    QCOMPARE(rig.settings->originalGrbl100Value.value(), 100.0);
    // Settings and their read-back; the window's own "$G" queries may come between.
    const QStringList sent =
        rig.board.fake.receivedCommands().filter(QRegularExpression(QStringLiteral("^\\$(\\d+=|\\$$)")));
    QVERIFY2(sent == (QStringList{"$110=800.000000", "$$"}), qPrintable(sent.join(QLatin1String(" | "))));
    QCOMPARE(rig.board.fake.setting(100), QStringLiteral("80.000"));
}

QCNC_TEST(TestPropertiesInWindow)
#include "TestPropertiesInWindow.moc"
