#pragma once

#include "ui/properties/CncPropPage.h"

class QLineEdit;

namespace Ui {
class CncIpProperties;
}

// The network page: the address protocol ($300: static or DHCP), the static
// address, subnet mask and gateway (four octet keys each, $301 to $312) and
// the controller's TCP port ($317). A load merges octet keys into the dotted
// texts octet by octet, so a difference holding some octets keeps the others
// the field shows. The page writes nothing on a board without Ethernet.
//
// An address, mask or gateway that is not four octets of 0 to 255 (the
// validator lets a prefix such as "192.168.1" through while typing) makes
// the save write none of the page's keys and say which field is wrong: the
// board would otherwise take "192.168.1.0" and could become unreachable.
class CncIpProperties : public CncPropPage
{
    Q_OBJECT
public:
    explicit CncIpProperties(QWidget *parent = nullptr);
    ~CncIpProperties() override;

    void save(controller::config::Config *target) override;
    void load(const controller::config::Config *source) override;

    // The dotted text of one group's four keys; 500 stands for an octet the
    // configuration lacks.
    static QString octetText(const controller::config::Config *config, int firstKey);
    // The shown text with the stored octets put in, octet by octet.
    static QString mergeIpFields(const QString &shown, const QString &stored);
    static void writeIpOctets(const QString &text, controller::config::Config *config, int firstKey);
    // Four dotted octets of 0 to 255.
    static bool isAddress(const QString &text);

    Ui::CncIpProperties *form() const { return ui; }

private slots:
    void on_cboProtocol_currentIndexChanged(int index);

private:
    void mergeInto(QLineEdit *edit, const controller::config::Config *source, int firstKey);

    Ui::CncIpProperties *ui;
};
