/*
 * Stops one controller port from serving two functions. Each combo carries its function's name as
 * a dynamic property; answerOf looks a port up in one page's combos, and checkAcrossPages puts
 * each chosen port to the other pages through usedPortName. Ports are compared by the text shown,
 * so all pages must spell a port the same way.
 */
#include "ui/properties/PropertyBasePage.h"

#include "ui/FileDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QVariant>

namespace {

const char humanNameProperty[] = "humanName";

QString tr(const char *text)
{
    return QCoreApplication::translate("PropertyBasePage", text);
}

} // namespace

QString PropertyBasePage::humanName(const QComboBox *combo)
{
    return combo ? combo->property(humanNameProperty).toString() : QString();
}

void PropertyBasePage::setHumanName(QComboBox *combo, const QString &name)
{
    combo->setProperty(humanNameProperty, name);
}

QString PropertyBasePage::answerOf(const QList<QComboBox *> &combos, const QString &port)
{
    for (const QComboBox *combo : combos) {
        if (combo->currentText() == port)
            return humanName(combo);
    }
    return QString();
}

bool PropertyBasePage::checkAcrossPages(const QList<QComboBox *> &combos, QWidget *parent) const
{
    for (const QComboBox *combo : combos) {
        // A combo without a port chosen clashes with nothing.
        if (combo->currentIndex() < 0 || combo->currentText().isEmpty())
            continue;
        // The first clash ends the check, so the user gets one message even if several combos
        // clash.
        for (const PropertyBasePage *other : m_otherPages) {
            if (!other)
                continue;
            const QString answer = other->usedPortName(combo->currentText());
            if (answer.isEmpty())
                continue;
            // The three-argument arg() fills all places in one pass, so a "%1" inside a function
            // name is not replaced.
            FileDialog::ask(parent, QMessageBox::Critical, tr("Ports are the same"),
                            tr("%1 and %2 (%3) the same!").arg(humanName(combo), answer, other->pageName()),
                            QMessageBox::Ok);
            return false;
        }
    }
    return true;
}
