#include "ui/settings/ConnectionSettingsPage.h"

#include "controller/connection/SerialConnection.h"
#include "settings/MainSettings.h"
#include "ui_ConnectionSettingsPage.h"
#include "widgets/IPValidator.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QMetaEnum>

namespace {

ConnectionSettingsPage::PortNamesFunction &portNamesFunction()
{
    static ConnectionSettingsPage::PortNamesFunction function;
    return function;
}

QStringList portNames()
{
    if (portNamesFunction())
        return portNamesFunction()();
    return controller::connection::SerialConnection::availablePorts();
}

} // namespace

QList<ui_binders::UIBinder *> settings_adapter::ConnectionSettingsPage::getBinders(Ui::ConnectionSettingsPage *form,
                                                                                    MainSettings *settings)
{
    using namespace ui_binders;
    return {new CurrentIndex<MainSettings::ConnectionType>(form->cboConnectionType, &settings->connProtocol),
            currentText(form->cboPort, &settings->port), currentText(form->cboBaud, &settings->baud),
            text(form->txtTCPIP, &settings->tcpIP), value(form->txtTCPPort, &settings->tcpPort),
            value(form->txtConnectTimeout, &settings->connectTimeout)};
}

ConnectionSettingsPage::ConnectionSettingsPage(QWidget *parent)
    : QWidget(parent)
    , settings_adapter::ConnectionSettingsPage([this]() { return ui; })
    , ui(new Ui::ConnectionSettingsPage)
{
    ui->setupUi(this);
    updatePorts();
    const QMetaEnum types = QMetaEnum::fromType<MainSettings::ConnectionType>();
    for (int i = 0; i < types.keyCount(); ++i)
        ui->cboConnectionType->addItem(QString::fromLatin1(types.key(i)));
    ui->txtTCPIP->setValidator(new IPValidator(this));
    ui->cboBaud->setValidator(new QIntValidator(1, 90000000, this));
    ui->cboBaud->setInputMethodHints(Qt::ImhDigitsOnly);
    ui->serialWidget->setVisible(true);
    ui->tcpWidget->setVisible(false);
}

ConnectionSettingsPage::~ConnectionSettingsPage()
{
    delete ui;
}

void ConnectionSettingsPage::setPortNamesFunction(PortNamesFunction function)
{
    portNamesFunction() = std::move(function);
}

void ConnectionSettingsPage::updatePorts()
{
    ui->cboPort->clear();
    for (const QString &name : portNames())
        ui->cboPort->insertItem(0, name);
}

QString ConnectionSettingsPage::checkInput() const
{
    if (ui->cboConnectionType->currentIndex() == MainSettings::TCP) {
        QString address = ui->txtTCPIP->text();
        int position = 0;
        if (ui->txtTCPIP->validator()->validate(address, position) != QValidator::Acceptable)
            return tr("IP address \"%1\" is not complete: four numbers of 0 to 255 separated by points are needed.")
                .arg(ui->txtTCPIP->text());
        return QString();
    }
    if (ui->cboBaud->currentText().toInt() <= 0)
        return tr("Baud rate must be a number above 0.");
    return QString();
}

void ConnectionSettingsPage::on_cmdRefresh_clicked()
{
    updatePorts();
}

void ConnectionSettingsPage::on_cboConnectionType_currentIndexChanged(int index)
{
    ui->serialWidget->setVisible(index != MainSettings::TCP);
    ui->tcpWidget->setVisible(index == MainSettings::TCP);
}
