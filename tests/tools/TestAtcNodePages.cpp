#include "controller/CncInfo.h"
#include "nodes/ui/ExecutiveNodeWidget.h"
#include "nodes/ui/WorkProfileWidget.h"
#include "settings/CncSettings.h"
#include "tests/nodes/NodeRig.h"
#include "tests/support/TestRegistry.h"
#include "tools/ICncToolTable.h"
#include "tools/ui/frmAtc.h"
#include "widgets/FileDialog.h"
#include "ui_ExecutiveNodeWidget.h"
#include "ui_WorkProfileWidget.h"
#include "ui_frmAtc.h"

#include <QTemporaryDir>
#include <QTest>

using testsupport::NodeRig;

namespace {

// The main window as the tools dialog reaches it, without a tool changer.
class Host : public IAtcHost
{
public:
    explicit Host(const QString &file) : settings(file) { settings.cncKey("SERA-4B", "ABC123456"); }
    int maxToolNumber() const override { return 0; }
    bool setCncTool(int, double, double, int) override { return false; }
    CncSettings::CncConfig &cncSettings() override { return settings.currentConfig(); }
    bool saveCncSettings() override { return settings.save(); }

    CncSettings settings;
};

// Answers every question with Ok and records its text.
struct Questions
{
    Questions()
    {
        FileDialog::setAskFunction([this](QWidget *, QMessageBox::Icon, const QString &, const QString &text,
                                          QMessageBox::StandardButtons) {
            texts << text;
            return QMessageBox::Ok;
        });
    }
    ~Questions() { FileDialog::setAskFunction({}); }
    QStringList texts;
};

} // namespace

// The executive nodes' and work profiles' pages inside the tools dialog,
// against the fake board with its heads.
class TestAtcNodePages : public QObject
{
    Q_OBJECT
private slots:
    void toolsDialogKeepsOpenWhileAPageRefuses();
};

void TestAtcNodePages::toolsDialogKeepsOpenWhileAPageRefuses()
{
    Questions questions;
    NodeRig rig;
    rig.board.fake.setModelId(controller::CncInfoState::SERA_4E);
    rig.settings->advancedMode.setValue(true);
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    QTemporaryDir dir;
    Host host(dir.filePath(QStringLiteral("cnc_cfg.ini")));
    frmAtc dialog(&host);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The two pages sit in the dialog's places.
    ExecutiveNodeWidget *nodes = dialog.nodesPage();
    WorkProfileWidget *profiles = dialog.profilesPage();
    QCOMPARE(nodes->parentWidget(), dialog.form()->executiveNodeWidget);
    QCOMPARE(profiles->parentWidget(), dialog.form()->workProfileWidget);
    QCOMPARE(nodes->form()->tw_nodeList->rowCount(), 2);

    // A head changed on its page and refused: Ok keeps the dialog open.
    dialog.selectPage(0);
    nodes->form()->tw_nodeList->selectRow(0);
    QMetaObject::invokeMethod(nodes, "on_tw_nodeList_itemClicked",
                              Q_ARG(QTableWidgetItem *, nodes->form()->tw_nodeList->item(0, 1)));
    nodes->form()->cb_driveType->setCurrentIndex(1);
    nodes->form()->line_activationMacros->setText(QStringLiteral("M100"));
    nodes->form()->line_deactivationMacros->setText(QStringLiteral("M100"));
    QVERIFY(nodes->isNodeChanged());
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QCOMPARE(questions.texts, QStringList{"Activation and deactivation macrocommands should be different!"});

    // So does a new profile without a name.
    nodes->setExecutiveNodeList();
    profiles->form()->btn_addNode->click();
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QCOMPARE(questions.texts.last(), QStringLiteral("A profile name cannot be empty"));
}

QCNC_TEST(TestAtcNodePages)
#include "TestAtcNodePages.moc"
