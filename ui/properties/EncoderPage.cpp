#include "ui/properties/EncoderPage.h"

#include <QTabWidget>
#include <QVBoxLayout>

EncoderPage::EncoderPage(QWidget *parent) : QWidget(parent), m_tabs(new QTabWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
}

void EncoderPage::setEncodersCount(int n)
{
    while (m_tabs->count() > 0) {
        QWidget *page = m_tabs->widget(m_tabs->count() - 1);
        m_tabs->removeTab(m_tabs->count() - 1);
        delete page;
    }
    for (int i = 1; i <= n; ++i)
        m_tabs->addTab(new QWidget(m_tabs), tr("Encoder %1").arg(i));
}

void EncoderPage::selectEncoder(int n)
{
    if (n >= 1 && n <= m_tabs->count())
        m_tabs->setCurrentIndex(n - 1);
}

bool EncoderPage::save(controller::config::Config *)
{
    return true;
}
