#pragma once

#include <QWidget>

namespace Ui {
class VisualizerSettingsPage;
}

// The settings page of the 3D view: drawing options, how laser programs are
// drawn, and the size and lettering of the coordinate axes. Its widgets are
// bound by the settings dialog's adapter; the page itself only keeps its
// button pairs consistent.
//
// The laser draw mode and the grayscale source are two settings, each shown
// as a pair of radio buttons of which only the first is bound. The four
// buttons share one parent, so they are not exclusive among themselves: the
// page keeps each pair opposite, whichever button changes (also when a
// binder loads the bound one).
class VisualizerSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit VisualizerSettingsPage(QWidget *parent = nullptr);
    ~VisualizerSettingsPage() override;

    Ui::VisualizerSettingsPage *form() const { return ui; }

private slots:
    void on_radDrawModeVectors_toggled(bool checked);
    void on_radDrawModeRaster_toggled(bool checked);
    void on_radGrayscaleS_toggled(bool checked);
    void on_radGrayscaleZ_toggled(bool checked);

private:
    Ui::VisualizerSettingsPage *ui;
};
