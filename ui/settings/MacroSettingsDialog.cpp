/*
 * Shows two settings pages in a stack, switched by a category list, and passes OK and Cancel on to
 * them. The row numbers of the list double as page indexes of the stack, so both have to be filled
 * in the same order.
 */
#include "ui/settings/MacroSettingsDialog.h"

#include "ui/settings/MacroCallsSettingsPage.h"
#include "ui/settings/MacrosTabsPage.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QStackedWidget>
#include <QVBoxLayout>

MacroSettingsDialog::MacroSettingsDialog(QWidget *parent)
    : QDialog(parent)
    , m_categories(new QListWidget(this))
    , m_pages(new QStackedWidget(this))
    , m_tabs(new MacrosTabsPage)
    , m_calls(new MacroCallsSettingsPage)
{
    setObjectName(QStringLiteral("MacroSettingsDialog"));
    setWindowTitle(tr("Settings"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 640);
    m_categories->addItem(tr("Macros"));
    m_categories->addItem(tr("Macro calls"));
    m_categories->setMaximumWidth(180);
    // The pages are created without a parent; adding them to the stack gives them one, which then
    // deletes them.
    m_pages->addWidget(m_tabs);
    m_pages->addWidget(m_calls);
    connect(m_categories, &QListWidget::currentRowChanged, m_pages, &QStackedWidget::setCurrentIndex);
    m_categories->setCurrentRow(0);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addWidget(m_categories);
    row->addWidget(m_pages, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(buttons);
    m_tabs->loadPages(m_calls);
}

MacroSettingsDialog::~MacroSettingsDialog() = default;

void MacroSettingsDialog::showMacro(const QUuid &id)
{
    // Changing the list row also switches the stack, through the connection made in the
    // constructor.
    m_categories->setCurrentRow(m_pages->indexOf(m_tabs));
    m_tabs->selectMacro(id);
}

void MacroSettingsDialog::accept()
{
    // The macros are accepted before the bindings that name them by id are saved.
    m_tabs->acceptPages();
    m_calls->save();
    QDialog::accept();
}

void MacroSettingsDialog::reject()
{
    // The macro calls page needs no call here: its edits live only in its table cells and go away
    // with the dialog.
    m_tabs->rejectPages();
    QDialog::reject();
}
