/*
 * Builds rows of a combo box and a remove button in a grid, and reads the chosen ids back from the
 * combo boxes. addMacroRow() reports success only by raising the grid's row counter; addRow()
 * compares that counter before and after, then connects the new row's widgets to markEdited().
 * Filling the list from code therefore emits no edited().
 */
#include "macros/ui/MacroListWidget.h"

#include "macros/MacroManager.h"
#include "macros/ui/MacroResources.h"
#include "ui_MacroListWidget.h"
#include "widgets/ThemeManager.h"

#include <QComboBox>
#include <QGridLayout>
#include <QPointer>
#include <QToolButton>

namespace {
const char *const rowsCount = "rows_count";
// macroList() recognises its combo boxes by this name, so both places must use the same one.
const QString comboName = QStringLiteral("macro_cb");
} // namespace

void addMacroRow(QWidget *parent, QGridLayout *grid, const QString &id)
{
    MacroManager *manager = MacroManager::instance();
    const QList<Macro *> macros = manager ? manager->userMacros() : QList<Macro *>();
    if (macros.isEmpty())
        return;
    // Stays -1 when no id was given, which leaves the combo box on its first entry.
    int chosen = -1;
    if (!id.isEmpty()) {
        // Text that is not a UUID parses to a null id, which the loop never matches, so no row is
        // added.
        const QUuid wanted(id);
        for (int i = 0; i < macros.size(); ++i) {
            if (!wanted.isNull() && macros.at(i)->id() == wanted)
                chosen = i;
        }
        // Any other macro in its place would run instead of the one asked for.
        if (chosen < 0)
            return;
    }
    // A grid without the property yields 0, so the first row needs no preparation.
    const int row = grid->property(rowsCount).toInt();

    auto *combo = new QComboBox(parent);
    combo->setObjectName(comboName);
    // The id travels as item data; the name is only shown, so two macros with the same name stay
    // distinct.
    for (const Macro *macro : macros)
        combo->addItem(QIcon(), macro->name(), macro->id().toString());
    if (chosen >= 0)
        combo->setCurrentIndex(chosen);

    initMacroResources();
    auto *remove = new QToolButton(parent);
    remove->setMinimumSize(28, 28);
    remove->setIcon(QIcon(QStringLiteral(":/images/remove.png")));
    remove->setIconSize(QSize(16, 16));
    if (ThemeManager *themes = ThemeManager::instance())
        themes->setWidgetClass(remove, QStringLiteral("btn"));
    else
        remove->setProperty("class", QStringLiteral("btn"));
    // The click can come after the grid is gone, hence the guarded pointer.
    QPointer<QGridLayout> guardedGrid(grid);
    QObject::connect(remove, &QToolButton::clicked, parent, [guardedGrid, remove, combo]() {
        if (guardedGrid) {
            guardedGrid->removeWidget(remove);
            guardedGrid->removeWidget(combo);
        }
        // Deletion is deferred because this runs inside the button's own clicked signal.
        remove->deleteLater();
        combo->deleteLater();
    });

    grid->addWidget(combo, row, 0);
    grid->addWidget(remove, row, 1);
    // With rows 0, 1 and 2 and row 1 removed, the counter is still 3, so the next row lands on 3
    // and not on top of row 2.
    grid->setProperty(rowsCount, row + 1);
}

MacroListWidget::MacroListWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MacroListWidget)
{
    ui->setupUi(this);
    ui->macroGrid->setProperty(rowsCount, 0);
}

MacroListWidget::~MacroListWidget()
{
    delete ui;
}

QGridLayout *MacroListWidget::grid() const
{
    return ui->macroGrid;
}

void MacroListWidget::on_addMacro_clicked()
{
    if (addRow(QString()))
        markEdited();
}

bool MacroListWidget::addRow(const QString &id)
{
    QGridLayout *grid = ui->macroGrid;
    const int row = grid->property(rowsCount).toInt();
    addMacroRow(this, grid, id);
    if (grid->property(rowsCount).toInt() == row)
        return false;
    QLayoutItem *comboItem = grid->itemAtPosition(row, 0);
    QLayoutItem *removeItem = grid->itemAtPosition(row, 1);
    // activated fires only for a choice by the user, unlike currentIndexChanged, which
    // setCurrentIndex() would also trigger.
    if (auto *combo = qobject_cast<QComboBox *>(comboItem ? comboItem->widget() : nullptr))
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, &MacroListWidget::markEdited);
    // Connected after the handler in addMacroRow(), so the row has already left the grid when
    // edited() is emitted and macroList() no longer reports it.
    if (auto *remove = qobject_cast<QToolButton *>(removeItem ? removeItem->widget() : nullptr))
        connect(remove, &QToolButton::clicked, this, &MacroListWidget::markEdited);
    return true;
}

void MacroListWidget::markEdited()
{
    m_edited = true;
    emit edited();
}

void MacroListWidget::clear()
{
    m_edited = false;
    ui->macroGrid->setProperty(rowsCount, 0);
    while (ui->macroGrid->count() > 0) {
        QLayoutItem *item = ui->macroGrid->takeAt(0);
        // Deleting a layout item does not delete its widget, so the widget is disposed of
        // separately.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

void MacroListWidget::setMacros(const QStringList &ids)
{
    MacroManager *manager = MacroManager::instance();
    if (!manager)
        return;
    for (const QString &id : ids) {
        // addRow() takes an empty id as a request for the first user macro, so each id has to pass
        // this check first.
        if (manager->contains(id))
            addRow(id);
    }
}

void MacroListWidget::setMacros(const QString &ids)
{
    setMacros(ids.split(QLatin1Char(',')));
}

QStringList MacroListWidget::macroList() const
{
    QStringList ids;
    // Items are in the order they were added, which is also the row order, so the ids come out
    // from top to bottom.
    for (int i = 0; i < ui->macroGrid->count(); ++i) {
        QWidget *widget = ui->macroGrid->itemAt(i)->widget();
        auto *combo = qobject_cast<QComboBox *>(widget);
        if (combo && combo->objectName() == comboName)
            ids << combo->currentData().toString();
    }
    return ids;
}

QString MacroListWidget::macros() const
{
    return macroList().join(QLatin1Char(','));
}
