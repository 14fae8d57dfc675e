#pragma once

#include "controller/config/Config.h"
#include "controller/config/ConfigApplyChain.h"
#include "nodes/PropertiesWrite.h"
#include "ui/properties/ConfigManagement.h"

#include <QDialog>
#include <QMessageBox>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class AxesWidget;
class BaseAxesCbsLine;
class BaseAxesComboLine;
class BaseAxesCoordTable;
class CncPropPage;
class HomePullOff2Tbl;
class InvertStepDirCbs;

namespace Ui {
class frmCncProperties;
}
namespace controller {
class CncDataProvider;
class CncInfo;
class Controller;
} // namespace controller

// The controller properties: the board's numbered configuration on sixteen
// pages that follow the board (IP settings, motion, spindle, limits, probe,
// control signals, I/O, parking, encoders, plasma, feed rate control,
// control channels, misc, configuration management).
//
// The main window makes the dialog at the first Properties action and keeps
// it (building its pages costs the window's thread a few hundred
// milliseconds), opening it window-modal again after reopen(); a dialog not
// kept deletes itself when closed. Each show reads the configuration again
// ("$$"), with the buttons disabled until the read ends, and locks the pages
// while a properties password is set, until Unlock. A closed dialog leaves
// what it waited for (a read, a backup, the end of a restore) to nobody, as
// a deleted one does; a chain of settings it started still reports.
// The pages show the controller's configuration and reload on every change
// of it, so edits not applied are replaced.
//
// OK and Apply let the pages write into a fresh clone of the controller's
// configuration inside one change scope; beforeApply hands the difference to
// the main window, which may take keys out; the rest goes to the board as
// "$N=V" lines through a ConfigApplyChain (one at a time, each after the
// answer to the one before, at least the command interval apart) and is read
// back. While such a chain runs, the buttons that would start another (OK,
// Apply, Backup, Restore, Upload, Reset) stay disabled, until the chain has
// reported. Settings the board refused, did not get or holds differently are
// named to the user, by this dialog while it is shown, else by the main
// window. The base work profile takes the rates, accelerations and junction
// deviation the board holds after the closing read (the lines the board
// confirmed when there was no read), never the fields' values before
// anything was sent. A field the operator did not edit writes back the board's own
// text, also where it had to clamp or round the stored value: after every
// load the dialog notes what its pages write unedited (a save into a scratch
// clone), and a save that writes just that keeps the board's value. OK
// closes the dialog; while locked OK closes it as Cancel does and Apply
// sends nothing.
class frmCncProperties : public QDialog, private IConfigManagementHost
{
    Q_OBJECT
public:
    enum MgmtState {
        Idle = ConfigManagement::Idle,
        Reread = ConfigManagement::Reread,
        Backup = ConfigManagement::Backup,
        Restore = ConfigManagement::Restore,
        FactoryReset = ConfigManagement::FactoryReset,
        GrblUpload = ConfigManagement::GrblUpload,
    };

    // Page list rows (the page stack's indices).
    enum Page {
        IpPage = 0,
        MaximumTravelPage,
        StepMotorsPage,
        HomingPage,
        SpindlePage,
        LimitSwitchesPage,
        ZProbePage,
        ControlSignalsPage,
        IoSignalsPage,
        ParkingPage,
        EncodersPage,
        PlasmaPage,
        FeedRatePage,
        ControlChannelsPage,
        MiscPage,
        ConfigMgmtPage,
    };

    explicit frmCncProperties(QWidget *parent = nullptr);
    ~frmCncProperties() override;

    // For a dialog kept between openings: back on its first page.
    void reopen();

    // The dialog shown last; null when none is left.
    static frmCncProperties *instance();
    // Reads the configuration for the newest dialog; without a controller
    // session the dialog hides itself instead.
    static void readConfig();

    void setLocked(bool lock);
    bool isLocked() const { return m_locked; }
    void setWidgetsEnabled(bool enabled) override;
    int mgmtState() const { return m_management->state(); }

    // How long a backup waits for its read, in ms (5000 unless set).
    void setProtectionTime(int ms) { m_management->setProtectionTime(ms); }
    int protectionTime() const { return m_management->protectionTime(); }
    QString backupFileName() const { return m_management->backupFileName(); }
    QString restoreFileName() const { return m_management->restoreFileName(); }
    QString grblFileName() const { return m_management->grblFileName(); }

    // The pause between two setting lines, in ms (50 unless set).
    void setCommandInterval(int ms) { m_commandInterval = ms; }
    int commandInterval() const { return m_commandInterval; }
    // How long a setting line waits for its answer, in ms (10000 unless set).
    void setReplyTimeout(int ms) { m_replyTimeout = ms; }
    int replyTimeout() const { return m_replyTimeout; }

    // The end of a configuration read (null when it failed or could not start).
    void onConfigRead(controller::config::Config *config);

    Ui::frmCncProperties *form() const { return ui; }
    const QList<AxesWidget *> &allRows() const { return m_allRows; }
    const QList<AxesWidget *> &maxTravelRows() const { return m_maxTravelRows; }
    const QList<AxesWidget *> &stepMotorsRows() const { return m_stepMotorsRows; }
    const QList<AxesWidget *> &homingRows() const { return m_homingRows; }
    const QList<AxesWidget *> &limitSwitchesRows() const { return m_limitSwitchesRows; }

signals:
    // The difference about to be sent; receivers may take keys out of it.
    void beforeApply(controller::config::Config *diff);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void on_btn_unlock_clicked();
    void on_checkBoxParkingEnable_stateChanged(int state);
    void on_comboBoxParkingAxis_currentIndexChanged(int index);
    void on_buttonBoxOkCancel_clicked(QAbstractButton *button);
    void on_buttonBoxApplyDefaults_clicked(QAbstractButton *button);
    void on_pushButtonConfigBackup_clicked();
    void on_pushButtonConfigBrowse_clicked();
    void on_pushButtonConfigRestore_clicked();
    void on_pushButtonGrblBrowse_clicked();
    void on_pushButtonGrblUpload_clicked();
    void on_pushButtonConfigReset_clicked();

private:
    enum class SaveMode { Ok, Scratch };

    controller::CncInfo *cncInfo() const;
    controller::config::Config *controllerConfig() const;

    void buildRows();
    // The homing search's choices on the board known now.
    QList<QPair<QString, int>> homeSearchItems() const;
    void showPage(int row);
    void showLimitSwitchCoord(int state);
    void onCncInfoStateChanged();
    void setParkingWidgetsEnabled(bool enabled);
    // The stack's pages that are CncPropPages, in stack order.
    QList<CncPropPage *> propPages() const;
    void attachPages();

    // Which pages the board gets.
    bool boardHasPage(int row) const;
    void updatePageRow(int row);
    void updatePageRows();
    void fillParkingAxes();
    void fillControlChannels();

    // Loading.
    void loadRowList(const QList<AxesWidget *> &rows, const controller::config::Config *config = nullptr);
    void loadDialogPages(const controller::config::Config *config);
    // The fields of the dialog's own pages (the page classes load themselves).
    void loadOwnFields(const controller::config::Config *config);
    void loadParkingFields(const controller::config::Config *config);
    void reloadPages();
    QList<QCheckBox *> homingEnableBoxes() const;
    QList<QCheckBox *> controlSignalBoxes() const;
    void updateBacklashRanges();
    void updateHomingRanges();
    void updateParkingRanges(int axis);
    void updateDependentRanges();

    // Saving. Every page's saver, in the order OK calls them; Apply calls
    // the current page's.
    struct PageSaver
    {
        int page;
        // Apply logs the line, with the page object when there is one.
        const char *current;
        QObject *logged;
        // False: the page refused its values and has told the user.
        std::function<bool(controller::config::Config *)> save;
    };
    void buildSavers();
    void saveRowList(const QList<AxesWidget *> &rows, controller::config::Config *config);
    bool saveAllPages(controller::config::Config *target, SaveMode mode);
    bool saveCurrentPage(controller::config::Config *target);
    void saveStepMotorsPage(controller::config::Config *target);
    void saveHomingPage(controller::config::Config *target);
    void saveLimitSwitchesPage(controller::config::Config *target);
    void saveZProbePage(controller::config::Config *target);
    void saveControlSignalsPage(controller::config::Config *target);
    void saveParkingPage(controller::config::Config *target);
    void saveControlChannelsPage(controller::config::Config *target);
    void restoreDefaults();

    // Applying.
    controller::config::Config *makeWorkingConfig();
    void applyDifference(const controller::config::Config::SPtr &difference);
    bool sendCommandLines(const QStringList &lines);
    void onApplyEnd();
    // After OK or Apply that sent nothing.
    void followBoardWithoutChain();
    // The buttons by the management state and the running chain.
    void updateButtons();
    bool validateChannels();
    // What the pages write unedited, noted after each load.
    void refreshBaseline();
    void watchBaseline();
    void keepUnedited(controller::config::Config *working);

    // The configuration management's host.
    QWidget *hostWidget() override { return this; }
    controller::Controller *hostController() const override { return m_controller; }
    int hostCommandInterval() const override { return m_commandInterval; }
    int hostReplyTimeout() const override { return m_replyTimeout; }
    bool hostChainRunning() const override { return m_chainRunning; }
    void startRead() override { readConfig(); }
    void followRead() override { updateDependentRanges(); }
    void followChain() override;
    void message(QMessageBox::Icon icon, const QString &text) override;

    Ui::frmCncProperties *ui;
    controller::Controller *m_controller = nullptr;

    BaseAxesCoordTable *m_maxTravel = nullptr;
    BaseAxesCbsLine *m_rotary = nullptr;
    BaseAxesCbsLine *m_invertStep = nullptr;
    InvertStepDirCbs *m_invertStepDir = nullptr;
    BaseAxesCoordTable *m_travelResolution = nullptr;
    BaseAxesCoordTable *m_maxRate = nullptr;
    BaseAxesCoordTable *m_acceleration = nullptr;
    BaseAxesCoordTable *m_backlash = nullptr;
    BaseAxesCbsLine *m_invertLimitPins = nullptr;
    BaseAxesCbsLine *m_autosquaring = nullptr;
    BaseAxesCoordTable *m_homeSeek = nullptr;
    BaseAxesCoordTable *m_homeFeed = nullptr;
    BaseAxesCoordTable *m_pullOff = nullptr;
    HomePullOff2Tbl *m_pullOff2 = nullptr;
    BaseAxesCoordTable *m_limitSwitchCoord = nullptr;
    AxesWidget *m_homingPasses = nullptr;
    BaseAxesCbsLine *m_homingDirection = nullptr;
    BaseAxesComboLine *m_homeSearch = nullptr;

    QList<AxesWidget *> m_maxTravelRows;
    QList<AxesWidget *> m_stepMotorsRows;
    QList<AxesWidget *> m_homingRows;
    QList<AxesWidget *> m_limitSwitchesRows;
    QList<AxesWidget *> m_allRows;
    QVector<PageSaver> m_savers;

    std::unique_ptr<controller::config::Config> m_workingConfig;
    controller::config::ConfigValues m_baseline;
    QMetaObject::Connection m_baselineConnection;
    bool m_locked = false;
    bool m_widgetsEnabled = true;
    // A chain this dialog started has not reported yet.
    bool m_chainRunning = false;
    // Set by OK and Apply around their change scope.
    PropertiesWrite m_write;
    // The read this dialog waits for; a later number ends it.
    int m_readSerial = 0;
    QMetaObject::Connection m_readWatch;
    int m_commandInterval = ConfigApplyChain::defaultInterval;
    int m_replyTimeout = ConfigApplyChain::defaultReplyTimeout;

    ConfigManagement *m_management;
};
