#pragma once

#include <QList>
#include <QWidget>

class ColorPicker;

namespace Ui {
class ColorsSettingsPage;
}

// The settings page of the colours of the 3D view, the tool models, the
// toolpath and the height map: one colour picker per entry of the Colors
// setting, named "clp" followed by the entry's key. The pickers are bound
// together by the settings dialog's adapter.
class ColorsSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit ColorsSettingsPage(QWidget *parent = nullptr);
    ~ColorsSettingsPage() override;

    Ui::ColorsSettingsPage *form() const { return ui; }
    // Every picker of the page, shown or not.
    QList<ColorPicker *> pickers() const;

    // The blade's row with advanced mode on; the torch rows on boards with plasma.
    void setBladeShown(bool shown);
    void setPlasmaShown(bool shown);

private:
    Ui::ColorsSettingsPage *ui;
};
