#pragma once

#include "machine/MainProviderInheritable.h"

#include <QHash>
#include <QWidget>

#include <functional>

class VisualizerWidget;
class QTabWidget;

namespace Ui {
class ViewPanel;
}

// The tabs of the central view: the 3D view, and the pages of the
// controller's status, its inputs and outputs, the extension board and the
// probing macros. The panel hands the window's services to the 3D view and
// the pages, and shows
// | tab 3 "Extention board" | while $453 (the UART device) is 3 and the board is not itself the extension |
// |                         | board, checked again at every new session and every change of $453         |
// | tab 4 "Probe"           | while "panelProbeVisible" is on, following its changes                     |
// The tabs are hidden and shown by index: the form's tab order is binding.
//
// The status pages plug in like the central view's panels: pageFactories()
// maps a page's object name ("state", "iostatus", "extStatus",
// "w_probeMacros") to the function that makes it, and the page takes the
// place of the form's empty widget of that name. A page without an entry
// stays empty; a page that is a MainProviderInheritable gets the services.
class ViewPanel : public QWidget, public MainProviderInheritable
{
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *(QWidget *parent)>;
    static const QHash<QString, PageFactory> &pageFactories();

    enum Tab { ViewTab = 0, StatusTab = 1, IOTab = 2, ExtensionBoardTab = 3, ProbeTab = 4 };

    explicit ViewPanel(QWidget *parent = nullptr);
    ~ViewPanel() override;

    // The 3D view page; the central view keeps it for its own calls.
    VisualizerWidget *visualizerWidget() const;
    // The status page's settings (and the 3D view's, which the central view applies).
    void applySettings();
    void updateExtensionBoardTab();

    QTabWidget *tabs() const;
    Ui::ViewPanel *form() const { return ui; }

protected:
    void onInitDone() override;

private:
    void updateProbeTab();
    QWidget *plug(QWidget *placeholder);

    Ui::ViewPanel *ui;
};
