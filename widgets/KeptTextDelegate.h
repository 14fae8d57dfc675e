#pragma once

#include <QCache>
#include <QFont>
#include <QStaticText>
#include <QString>
#include <QStyledItemDelegate>

// A delegate for tables of short one-line texts that are painted far more
// often than they change (a program's lines, their states and answers): it
// lays each text out once and keeps it, where the style lays a cell's text
// out three times on every paint (its size, its elision, its drawing).
//
// The style still paints each cell's background, selection and focus frame;
// the delegate only puts the kept text where the style would, in the colour
// the style would. A cell the style would draw otherwise (a check box, an
// icon, wrapped or several lines, a text too wide for its cell that the
// style elides) is painted by the style as before. Editors are the styled
// delegate's.
class KeptTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit KeptTextDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // How many texts are kept laid out; beyond the limit (at least one) the
    // least recently drawn go.
    int keptTexts() const { return m_texts.size(); }
    void setTextLimit(int texts);

private:
    // The text laid out in the font, kept until the next text is laid out.
    const QStaticText *laidOut(const QString &text, const QFont &font) const;

    mutable QCache<QString, QStaticText> m_texts;
    mutable QFont m_font;
};
