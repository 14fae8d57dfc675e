#pragma once

#include "core/Postable.h"
#include "machine/MainProviderInheritable.h"
#include "settings/ui/SettingsAdapter.h"

#include <QWidget>

#include <memory>

class EstimatedTimeUpdater;
class MainScene;
class Renderer;
class TextOverlay;
namespace Ui {
class VisualizerWidget;
}

namespace settings_adapter {
// The view's one remembered setting: the perspective button's checked state
// in the state "perspective". Loading it toggles the button and so the
// projection.
class VisualizerWidget : public SettingsAdapter<Ui::VisualizerWidget>
{
public:
    using SettingsAdapter<Ui::VisualizerWidget>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::VisualizerWidget *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The 3D view as a widget of the main view. Once the owner has handed down
// its services (onInitDone) it builds the renderer, the scene and the text
// overlay, puts one of the two GL widget back ends into its layout (the
// setting "useDeprecatedGLWidget" chooses QGLWidget, else QOpenGLWidget),
// floats seven view buttons over the picture, and keeps the overlay's lines
// (feed, spindle, inputs, outputs, extension board, analog inputs, tool,
// send buffer) in step with the controller, with the job time estimate of
// the active program (re-estimated whenever another program becomes active,
// its text changes or it is loaded again, and whenever the operator changes
// the feed or rapid override or switches one on or off). The GL context is made when the
// view is first shown; a view that is never shown does no GL work at all.
//
// The overlay's job time and progress follow one run at a time: the main
// executor of the active program, taken when it is announced (and once at
// start). Its work time becomes the elapsed time; the last line the
// controller completed becomes the progress, out of the program's line count
// less one, and a successful end fills the bar. An executor announced while
// the followed one still exists is not followed; the following ends when the
// executor or the view goes.
//
// The view buttons sit in the top right corner, 8 pixels apart:
//   row 1: Perspective, Top, Isometric
//   row 2: Front, Left
//   row 3: Fit toolpath, Fit machine bounds
class VisualizerWidget : public QWidget,
                         public MainProviderInheritable,
                         public settings_adapter::VisualizerWidget,
                         public Postable
{
    Q_OBJECT
public:
    static constexpr int defaultBufferRefreshInterval = 200;

    explicit VisualizerWidget(QWidget *parent = nullptr);
    ~VisualizerWidget() override;

    // The renderer's settings, the colours and the buttons' look; the main
    // view calls it at start and after every settings change.
    void applySettings();
    // Whether keyboard control is on; the overlay shows its line while it is
    // on or while the controller's state is known.
    void updateOverlayState(bool keyboardControlOn);
    // The overlay's first status line.
    void setStatusText(const QString &text);
    void highlightUpToLine(int line);
    // The rows of the program table's new and previous current index.
    void moveHighlight(int newLine, int oldLine);
    // True for the view's own floating buttons (children of the GL widget).
    bool isOnGLWidget(const QWidget *widget) const;

    // Null until onInitDone.
    Renderer *renderer() const;
    MainScene *scene() const;
    TextOverlay *overlay() const;
    QWidget *glWidget() const;
    // The job time estimate; also null without a controller.
    EstimatedTimeUpdater *estimator() const;

    // How often the send buffer line is refreshed. The buffer's line
    // changes fastest of the texts while a run streams: the text frames
    // then keep to its pace, a tenth less (a frame due just after a sample
    // is not put off to the next one).
    void setBufferRefreshInterval(int ms);
    int bufferRefreshInterval() const;

protected:
    void onInitDone() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void on_cmdFit_clicked();
    void on_cmdFitModel_clicked();
    void on_cmdTop_clicked();
    void on_cmdFront_clicked();
    void on_cmdLeft_clicked();
    void on_cmdIsometric_clicked();
    void on_cmdPerspective_toggled(bool checked);

private:
    class VisualizerWidgetImpl;
    std::unique_ptr<VisualizerWidgetImpl> m_impl;
};
