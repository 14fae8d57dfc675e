/*
 * Drives the work profile page as an operator would, against the fake board and its database. A
 * helper opens the rig, adds a user profile, shows the page and replaces the message boxes by a
 * list of prepared answers, so no test waits for a click. The tests then use the form's own
 * widgets and compare three results: what the form shows, which questions were asked and what the
 * table holds. Row 0 of the list is the base profile and row 1 the user profile "Fine".
 */
#include "controller/CncInfo.h"
#include "nodes/WorkProfileManager.h"
#include "tests/nodes/NodeRig.h"
#include "tests/support/TestRegistry.h"
#include "widgets/FileDialog.h"
#include "nodes/ui/WorkProfileWidget.h"
#include "ui_WorkProfileWidget.h"

#include <QDir>
#include <QTest>

#include <memory>

using testsupport::NodeRig;

namespace {

// Rewrites the axis count in the board's build lines, for 4 axes to "[N_AXIS:4]", and leaves the
// other lines as they are. The result must be given to the board before the page is opened.
QStringList buildInfoWithAxes(const QStringList &lines, int axes)
{
    QStringList result;
    for (const QString &line : lines)
        result << (line.startsWith(QLatin1String("[N_AXIS:")) ? QStringLiteral("[N_AXIS:%1]").arg(axes) : line);
    return result;
}

// The connected board with its base profile, a user profile "Fine", and the
// page on its own, shown; questions answered from a list and recorded.
struct Page
{
    std::unique_ptr<NodeRig> rig = std::make_unique<NodeRig>();
    std::unique_ptr<WorkProfileWidget> widget;
    QStringList questions;
    QList<QMessageBox::StandardButton> answers;

    // The function captures this object's address, so a page must stay where it was made and must
    // not be copied or moved while the function is installed.
    Page()
    {
        FileDialog::setAskFunction([this](QWidget *, QMessageBox::Icon, const QString &, const QString &text,
                                          QMessageBox::StandardButtons) {
            questions << text;
            // Answers are used up in order; once the list is empty each question is answered with
            // Ok, which also serves plain notices.
            return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
        });
    }
    // The widget goes first, while the ask function and the lists it writes to still exist. The
    // function is then cleared, as it would otherwise point to a destroyed page.
    ~Page()
    {
        widget.reset();
        FileDialog::setAskFunction({});
    }

    // The session comes before the widget so that the page is built over a loaded list. It returns
    // false on the first failure, and then the widget may be null.
    bool open()
    {
        if (!rig->open() || !rig->session())
            return false;
        WorkProfile *fine = rig->profiles.createProfileFromConfig();
        fine->setName(QStringLiteral("Fine"));
        rig->profiles.saveProfile(fine);
        widget = std::make_unique<WorkProfileWidget>();
        widget->resize(480, 900);
        widget->show();
        // The tests ask isVisible(), which is true only when the window itself is shown.
        return QTest::qWaitForWindowExposed(widget.get());
    }

    Ui::WorkProfileWidget *form() const { return widget->form(); }
    QStringList names() const
    {
        QStringList list;
        // Column 1 holds the profile names.
        for (int row = 0; row < form()->tw_profilesList->rowCount(); ++row)
            list << form()->tw_profilesList->item(row, 1)->text();
        return list;
    }
    // Selecting a row from code sends no itemClicked signal, so the page's slot is called by name
    // as a real click would do. The row must exist.
    void openRow(int row)
    {
        form()->tw_profilesList->selectRow(row);
        QMetaObject::invokeMethod(widget.get(), "on_tw_profilesList_itemClicked",
                                  Q_ARG(QTableWidgetItem *, form()->tw_profilesList->item(row, 1)));
    }
};

} // namespace

// The page of the work profiles against the fake board.
class TestWorkProfileWidget : public QObject
{
    Q_OBJECT
private slots:
    void axisRowsAndUnits_data();
    void axisRowsAndUnits();
    void baseProfileIsPartlyEditable();
    void addShowsTheBoardsRates();
    void namesAreChecked_data();
    void namesAreChecked();
    void fieldsClampWhatTheyStore();
    void deleteAndDeleteAll();
    void screenshot();
};

void TestWorkProfileWidget::axisRowsAndUnits_data()
{
    // "rows" has one place each for A, B and C: the letter when its row is visible, a dash when
    // not, so four axes give "A--".
    QTest::addColumn<int>("axes");
    QTest::addColumn<QString>("rows");
    // The fake board's axis A is rotary.
    QTest::newRow("three axes") << 3 << "---";
    QTest::newRow("four axes") << 4 << "A--";
}

void TestWorkProfileWidget::axisRowsAndUnits()
{
    QFETCH(int, axes);
    QFETCH(QString, rows);
    Page page;
    // Set before the page opens, because the session reads the axis count then.
    page.rig->board.fake.setBuildInfo(buildInfoWithAxes(page.rig->board.fake.buildInfo(), axes));
    QVERIFY(page.open());
    page.openRow(0);
    Ui::WorkProfileWidget *form = page.form();
    const QString shown = QStringLiteral("%1%2%3")
                              .arg(form->w_aRate->isVisible() ? 'A' : '-')
                              .arg(form->w_bRate->isVisible() ? 'B' : '-')
                              .arg(form->w_cRate->isVisible() ? 'C' : '-');
    QCOMPARE(shown, rows);
    QCOMPARE(form->w_aAcceleration->isVisible(), form->w_aRate->isVisible());
    QCOMPARE(form->lbl_xSpeedUnits->text(), QStringLiteral("mm/min"));
    QCOMPARE(form->lbl_zAccelerationUnits->text(), QStringLiteral("mm/sec^2"));
    // The units are compared in both data rows, also with three axes, where the A row itself is
    // hidden.
    QCOMPARE(form->lbl_aSpeedUnits->text(), QStringLiteral("deg/min"));
    QCOMPARE(form->lbl_aAccelerationUnits->text(), QStringLiteral("deg/sec^2"));
}

void TestWorkProfileWidget::baseProfileIsPartlyEditable()
{
    Page page;
    QVERIFY(page.open());
    QCOMPARE(page.names(), (QStringList{"Basic", "Fine"}));
    Ui::WorkProfileWidget *form = page.form();
    QVERIFY(!form->w_profileSettings->isVisible());
    page.openRow(0);
    QVERIFY(form->w_profileSettings->isVisible());
    // A sample of the locked fields: name, rates, accelerations, deviation and the delete button.
    // These follow the board and are not edited here.
    for (QWidget *locked : std::initializer_list<QWidget *>{form->line_profileName, form->sb_xSpeed, form->sb_cSpeed,
                                                           form->sb_xAcceleretion, form->dsb_junction,
                                                           form->btn_deleteNode})
        QVERIFY2(!locked->isEnabled(), qPrintable(locked->objectName()));
    for (QWidget *open : std::initializer_list<QWidget *>{form->chb_ignoreRate, form->sb_feedRate, form->btn_apply,
                                                         form->btn_reset})
        QVERIFY2(open->isEnabled(), qPrintable(open->objectName()));
    // Its feed override and working feed rate are stored.
    form->chb_ignoreRate->setChecked(true);
    QVERIFY(form->w_feedSpeed->isVisible());
    // 400 lies below the X and Y rates of 500, so the limit on the feed rate does not change it.
    form->sb_feedRate->setValue(400);
    form->btn_apply->click();
    QVERIFY(page.questions.isEmpty());
    const QVariantMap row = page.rig->rows(QStringLiteral("work_profile"), "base_profile = 1").first();
    QCOMPARE(row.value("override_gcode_xy_feedrate").toInt(), 1);
    QCOMPARE(row.value("xy_feed_rate").toInt(), 400);
    QCOMPARE(row.value("name").toString(), QStringLiteral("Basic"));
    // Unchecked, the row hides; a user profile opens fully editable.
    form->chb_ignoreRate->setChecked(false);
    QVERIFY(!form->w_feedSpeed->isVisible());
    // Opening the other row must lift the locks that the base profile set on the same widgets.
    page.openRow(1);
    QVERIFY(form->line_profileName->isEnabled());
    QVERIFY(form->btn_deleteNode->isEnabled());
}

void TestWorkProfileWidget::addShowsTheBoardsRates()
{
    Page page;
    QVERIFY(page.open());
    Ui::WorkProfileWidget *form = page.form();
    form->btn_addNode->click();
    QVERIFY(form->w_profileSettings->isVisible());
    QCOMPARE(form->line_profileName->text(), QString());
    // The values come from the board's configuration, not from the profile that was open before.
    QCOMPARE(form->sb_xSpeed->value(), 500);
    QCOMPARE(form->sb_yAcceleretion->value(), 10);
    QCOMPARE(form->dsb_junction->value(), 0.01);
    QVERIFY(!form->chb_ignoreRate->isChecked());
    // 1000, but no more than the smaller X and Y rate.
    QCOMPARE(form->sb_feedRate->value(), 500);
    form->sb_ySpeed->setValue(300);
    // setValue() alone does not send editingFinished, the signal that ends typing, so it is sent
    // by hand. The feed rate then drops from 500 to 300, the smaller of X and Y.
    emit form->sb_ySpeed->editingFinished();
    QCOMPARE(form->sb_feedRate->value(), 300);

    const int rows = page.rig->rows(QStringLiteral("work_profile")).size();
    form->btn_apply->click();
    QCOMPARE(page.questions, QStringList{"A profile name cannot be empty"});
    // A refused name leaves the table untouched, and the form stays open with its values for
    // another try.
    QCOMPARE(page.rig->rows(QStringLiteral("work_profile")).size(), rows);
    form->line_profileName->setText(QStringLiteral("Slow Y"));
    form->btn_apply->click();
    QCOMPARE(page.rig->rows(QStringLiteral("work_profile")).size(), rows + 1);
    QCOMPARE(page.names(), (QStringList{"Basic", "Fine", "Slow Y"}));
    // Its row is the selected one.
    QCOMPARE(form->tw_profilesList->selectedItems().value(0)->row(), 2);
    const QVariantMap row = page.rig->rows(QStringLiteral("work_profile"), "name = 'Slow Y'").first();
    QCOMPARE(row.value("xy_feed_rate").toInt(), 300);
    // Saved as a user profile, it belongs to no controller and is shared.
    QCOMPARE(row.value("controller_id").toInt(), 0);
    // The manager owns it now: the page can go.
    QPointer<WorkProfile> stored = page.widget->currentProfile();
    page.widget.reset();
    // If the page still owned the profile, destroying the page would have turned this pointer
    // null.
    QVERIFY(stored);
}

void TestWorkProfileWidget::namesAreChecked_data()
{
    // A row of -1 means a new profile from the add button, other numbers open that list row. An
    // empty question means the name is accepted.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("question");
    QTest::newRow("a new profile named like a listed one") << -1 << "Fine" << "Profile \"Fine\" already exists";
    QTest::newRow("only blanks") << -1 << "   " << "A profile name cannot be empty";
    // Blanks count in the comparison, so "Fine " and "Fine" are two names, yet a name made of
    // blanks alone is taken as empty.
    QTest::newRow("a trailing blank makes another name") << -1 << "Fine " << "";
    // The check for a duplicate has to leave out the profile being edited, or nothing could be
    // saved without renaming it.
    QTest::newRow("a profile keeps its own name") << 1 << "Fine" << "";
    QTest::newRow("a profile takes another's name") << 1 << "Basic" << "Profile \"Basic\" already exists";
}

void TestWorkProfileWidget::namesAreChecked()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, question);
    Page page;
    QVERIFY(page.open());
    if (row < 0)
        page.form()->btn_addNode->click();
    else
        page.openRow(row);
    page.form()->line_profileName->setText(name);
    // applyChanges() reports success just when nothing had to be asked, so the return value and
    // the question are checked against the same column.
    QCOMPARE(page.widget->applyChanges(), question.isEmpty());
    QCOMPARE(page.questions, question.isEmpty() ? QStringList() : QStringList{question});
}

void TestWorkProfileWidget::fieldsClampWhatTheyStore()
{
    Page page;
    QVERIFY(page.open());
    // The setters take values outside the ranges of the fields, which puts the profile in a state
    // the form could not produce.
    WorkProfile *fine = page.rig->profiles.profileByName(QStringLiteral("Fine"));
    fine->setJunctionDeviation(0);
    fine->setAcceleration(0, 20000);
    fine->setXyFeedRate(9000);
    page.openRow(1);
    Ui::WorkProfileWidget *form = page.form();
    QCOMPARE(form->dsb_junction->value(), 0.001);
    QCOMPARE(form->sb_xAcceleretion->value(), 10000);
    // 9000 is cut to 500, the smaller of the X and Y rates, and not to a fixed limit of the field.
    QCOMPARE(form->sb_feedRate->value(), 500);
    // Saving takes the values from the fields, so the clamped numbers replace the originals even
    // though nothing was edited.
    QVERIFY(page.widget->applyChanges());
    const QVariantMap row = page.rig->rows(QStringLiteral("work_profile"), "name = 'Fine'").first();
    QCOMPARE(row.value("junction_deviation").toDouble(), 0.001);
    QVERIFY(row.value("acceleration").toString().startsWith(QStringLiteral("10000,")));
    QCOMPARE(row.value("xy_feed_rate").toInt(), 500);
}

void TestWorkProfileWidget::deleteAndDeleteAll()
{
    Page page;
    QVERIFY(page.open());
    Ui::WorkProfileWidget *form = page.form();
    page.openRow(1);
    // With No, the list and the open form must stay as they were.
    page.answers = {QMessageBox::No};
    form->btn_deleteNode->click();
    QCOMPARE(page.questions, QStringList{"Do you really want to detele work profile Fine?"});
    QCOMPARE(page.names(), (QStringList{"Basic", "Fine"}));
    QVERIFY(form->w_profileSettings->isVisible());

    WorkProfile *more = page.rig->profiles.createProfileFromConfig();
    more->setName(QStringLiteral("More"));
    page.rig->profiles.saveProfile(more);
    // The load also replaces the objects of the listed profiles, so the page has to cope with its
    // open profile being exchanged before everything is deleted.
    page.rig->profiles.loadProfiles();
    QCOMPARE(page.names(), (QStringList{"Basic", "Fine", "More"}));
    page.answers = {QMessageBox::Yes};
    form->btn_deleteAllNode->click();
    QCOMPARE(page.questions.last(), QStringLiteral("Do you really want to detele all work profiles?"));
    QCOMPARE(page.names(), QStringList{"Basic"});
    QVERIFY(!form->w_profileSettings->isVisible());
    // The base profile's row is the one that remains; deleting all means all user profiles.
    QCOMPARE(page.rig->rows(QStringLiteral("work_profile")).size(), 1);
    // Removed profiles are destroyed only when posted events run; after that the page must hold no
    // current profile.
    testsupport::drainPostedEvents();
    QVERIFY(!page.widget->currentProfile());
}

// Compares nothing with an earlier picture: it passes once the page, opened on "Fine" with the
// feed row visible, has been drawn and written to a file.
void TestWorkProfileWidget::screenshot()
{
    Page page;
    QVERIFY(page.open());
    page.openRow(1);
    page.form()->chb_ignoreRate->setChecked(true);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // Also succeeds when the folder is already there, so repeated runs overwrite the picture.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(page.widget->grab().save(folder + QStringLiteral("/work-profiles-page.png")));
}

QCNC_TEST(TestWorkProfileWidget)
#include "TestWorkProfileWidget.moc"
