#pragma once

#include "settings/ui/SettingsAdapter.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class MainSettings;

namespace Ui {
class ConnectionSettingsPage;
}

namespace settings_adapter {
// "connProtocol", "port", "baud", "tcpIP" and "tcpPort". Both sets of keys
// are saved whichever protocol is chosen.
class ConnectionSettingsPage : public SettingsAdapter<Ui::ConnectionSettingsPage>
{
public:
    using SettingsAdapter<Ui::ConnectionSettingsPage>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::ConnectionSettingsPage *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The connection page of the settings dialog: serial port and baud rate, or
// the controller's IP address and TCP port. It only edits the settings; the
// application hands them to the controller link once they are stored.
class ConnectionSettingsPage : public QWidget, public settings_adapter::ConnectionSettingsPage
{
    Q_OBJECT
public:
    using PortNamesFunction = std::function<QStringList()>;

    explicit ConnectionSettingsPage(QWidget *parent = nullptr);
    ~ConnectionSettingsPage() override;

    Ui::ConnectionSettingsPage *form() const { return ui; }

    // Re-reads the serial port names: the list shows them last enumerated
    // first, and the field the first one enumerated.
    void updatePorts();

    // What the fields of the chosen protocol cannot connect with: with TCP an
    // address that is not four octets of 0 to 255, with serial an empty or
    // zero baud rate. Empty when the page may be stored; otherwise a message
    // naming the field, which the host shows before storing anything.
    QString checkInput() const;

    // Where the port names come from (the system's serial ports unless set;
    // an empty function restores that).
    static void setPortNamesFunction(PortNamesFunction function);

private slots:
    void on_cmdRefresh_clicked();
    void on_cboConnectionType_currentIndexChanged(int index);

private:
    Ui::ConnectionSettingsPage *ui;
};
