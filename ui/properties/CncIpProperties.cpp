/*
 * Moves the network settings between numbered configuration keys and the page's widgets. On a
 * load, the four octet keys of a group become one dotted text, with a marker for each octet that
 * is absent, and that text is merged into what the field shows. On a save, all three fields are
 * checked as full addresses before the first key is written, then each is split into octets again.
 * Both directions rely on the four keys of a group having consecutive numbers.
 */
#include "ui/properties/CncIpProperties.h"

#include "ui_CncIpProperties.h"

#include "controller/CncDataProvider.h"
#include "controller/CncInfo.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "ui/FileDialog.h"
#include "ui/properties/PropertyFields.h"
#include "ui/properties/PropertyValues.h"
#include "widgets/IPValidator.h"

#include <QLineEdit>
#include <QRegularExpression>

using controller::config::Config;
using controller::config::ConfigKeys;

namespace {

// Lies outside 0 to 255, so it cannot be mistaken for a real octet when it travels inside a dotted
// text.
constexpr int missingOctet = 500;

// Text that is no decimal number, an empty part included, counts as 0 and not as missing. There is
// no range check, so the marker 500 passes through unchanged, which mergeIpFields needs.
int octetValue(const QString &part)
{
    bool ok = false;
    const int value = part.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

CncIpProperties::CncIpProperties(QWidget *parent) : CncPropPage(parent), ui(new Ui::CncIpProperties)
{
    ui->setupUi(this);
    auto *validator = new IPValidator(this);
    for (QLineEdit *edit : {ui->leIp, ui->leMask, ui->leGateway})
        edit->setValidator(validator);
    // The slot otherwise runs only when the index changes, so the start state has to be set by
    // hand.
    on_cboProtocol_currentIndexChanged(ui->cboProtocol->currentIndex());
}

CncIpProperties::~CncIpProperties()
{
    delete ui;
}

void CncIpProperties::on_cboProtocol_currentIndexChanged(int index)
{
    // An index of -1, no protocol chosen, hides the static fields as well.
    ui->staticIpWidget->setVisible(index == 0);
}

QString CncIpProperties::octetText(const Config *config, int firstKey)
{
    QStringList octets;
    for (int key = firstKey; key < firstKey + 4; ++key) {
        // Set anew for each key; declared outside the loop, an absent octet would repeat the one
        // before it.
        int value = missingOctet;
        propvalue::readInt(config, key, &value);
        octets << QString::number(value);
    }
    return octets.join(QLatin1Char('.'));
}

QString CncIpProperties::mergeIpFields(const QString &shown, const QString &stored)
{
    const QStringList shownParts = shown.split(QLatin1Char('.'));
    const QStringList storedParts = stored.split(QLatin1Char('.'));
    const QString missing = QString::number(missingOctet);
    QStringList merged;
    for (int i = 0; i < 4; ++i) {
        const QString s = i < storedParts.size() ? storedParts.at(i) : missing;
        const QString t = i < shownParts.size() ? shownParts.at(i) : missing;
        if (octetValue(s) != missingOctet)
            merged << s;
        else if (octetValue(t) != missingOctet)
            merged << t;
        else
            merged << QStringLiteral("0");
    }
    return merged.join(QLatin1Char('.'));
}

void CncIpProperties::writeIpOctets(const QString &text, Config *config, int firstKey)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        propvalue::writeInt(config, firstKey + i, i < parts.size() ? octetValue(parts.at(i)) : 0);
}

bool CncIpProperties::isAddress(const QString &text)
{
    // Leading zeros match too: "010" is accepted, and octetValue reads it as decimal 10.
    static const QRegularExpression address(
        QStringLiteral("^(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])(\\.(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])){3}$"));
    return address.match(text).hasMatch();
}

void CncIpProperties::mergeInto(QLineEdit *edit, const Config *source, int firstKey)
{
    for (int key = firstKey; key < firstKey + 4; ++key) {
        if (source->contains(key)) {
            edit->setText(mergeIpFields(edit->text(), octetText(source, firstKey)));
            return;
        }
    }
}

void CncIpProperties::load(const Config *source)
{
    // mergeInto dereferences the source, so a null one has to stop here.
    if (!source)
        return;
    int value = 0;
    propfield::loadIndex(ui->cboProtocol, source, ConfigKeys::IP_PROTOCOL);
    if (propvalue::readInt(source, ConfigKeys::IP_PORT, &value))
        ui->spbTCPPort->setValue(value);
    mergeInto(ui->leIp, source, ConfigKeys::IP_ADDRESS_A);
    mergeInto(ui->leMask, source, ConfigKeys::IP_MASK_ADDRESS_A);
    mergeInto(ui->leGateway, source, ConfigKeys::IP_GATEWAY_A);
}

void CncIpProperties::save(Config *target)
{
    controller::CncInfo *info = provider() ? provider()->cncInfo() : nullptr;
    if (!info || !info->hasEthernet())
        return;
    const QPair<QLineEdit *, QString> fields[] = {
        {ui->leIp, tr("IP address")}, {ui->leMask, tr("Subnet mask")}, {ui->leGateway, tr("Default gateway")}};
    // All fields are checked before any write, so a bad gateway cannot leave a new address stored
    // beside the old mask.
    for (const auto &field : fields) {
        if (isAddress(field.first->text()))
            continue;
        // A quiet save stops at a bad field just the same, only without the message.
        if (!propvalue::isQuiet())
            FileDialog::ask(this, QMessageBox::Critical, tr("IP settings"),
                            tr("%1 \"%2\" is not an address of four numbers from 0 to 255: the network settings are "
                               "not written.")
                                .arg(field.second, field.first->text()),
                            QMessageBox::Ok);
        return;
    }
    if (ui->cboProtocol->currentIndex() >= 0)
        propvalue::writeInt(target, ConfigKeys::IP_PROTOCOL, ui->cboProtocol->currentIndex());
    propvalue::writeInt(target, ConfigKeys::IP_PORT, ui->spbTCPPort->value());
    writeIpOctets(ui->leIp->text(), target, ConfigKeys::IP_ADDRESS_A);
    writeIpOctets(ui->leMask->text(), target, ConfigKeys::IP_MASK_ADDRESS_A);
    writeIpOctets(ui->leGateway->text(), target, ConfigKeys::IP_GATEWAY_A);
}
