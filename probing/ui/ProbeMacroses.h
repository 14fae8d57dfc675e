#pragma once

#include <QButtonGroup>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QWidget>

class IMainExecutor;
class MacroManager;
class ProbeMacroParamsWidget;
class QPlainTextEdit;

namespace controller {
class CncStatus;
}

namespace Ui {
class ProbeMacroses;
}

// The operator's probing panel: five tabs (outside, inside, workpiece
// rotation, corner vertex, measure) of picture buttons, each with the
// parameter form of its kind and the last result its macros saved.
//
// A button names a probe macro ("name") and two directions ("x_direction",
// "y_direction"); a click fills the macro's placeholders from the tab's form
// and runs the text as a temporary macro of the macro manager. While it runs
// its button carries the style class "danger", the other buttons and the
// forms are disabled, and a click on it or on a cancel button stops it
// (real-time stop). The temporary macro leaves the manager on its
// macroDone, and the tab shows the result variable the macro saved.
// A button whose macro the manager does not hold runs nothing and tells the
// operator so.
//
// The button panels are open while a macro may start or a macro runs,
// following the status and the executor's run events; after init they wait
// for the first of these. Every edit of a form is written to its
// "probe_params" row at once.
class ProbeMacroses : public QWidget
{
    Q_OBJECT
public:
    explicit ProbeMacroses(QWidget *parent = nullptr);
    ~ProbeMacroses() override;

    // Called once, with the application's services: loads the forms, then
    // connects the buttons, the forms and the run events. The buttons stay
    // disabled until the first status or run event.
    void init(MacroManager *macroManager, IMainExecutor *executor, controller::CncStatus *status);

    Ui::ProbeMacroses *form() const { return ui; }
    const QButtonGroup &startButtons() const { return m_startButtons; }
    const QButtonGroup &cancelButtons() const { return m_cancelButtons; }

private:
    struct Page
    {
        int rowId;
        ProbeMacroParamsWidget *params;
        QWidget *buttons;
        QPlainTextEdit *lastResult;
        const char *variable;
    };
    QList<Page> pages() const;

    void connectAll(controller::CncStatus *status);
    void onStartClicked();
    QString buildForMacro(const QString &name, const QString &script, int xDirection, int yDirection) const;
    void showResults();
    void setButtonsEnabled(bool enabled);
    void setParamsEnabled(bool enabled);
    void setCancelEnabled(bool enabled);
    void onMacroStarted(const QString &id);
    void onMacroDone(const QString &id);
    void updateButtonsEnabled();

    Ui::ProbeMacroses *ui;
    MacroManager *m_macroManager = nullptr;
    IMainExecutor *m_executor = nullptr;
    QButtonGroup m_startButtons;
    QButtonGroup m_cancelButtons;
    // The macro whose start waits for the board's modal state; the lines
    // that give that state back when the running macro is done.
    QUuid m_starting;
    QStringList m_giveBack;
};
