#pragma once

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

// Failures that cross module borders travel as error values: a code, the
// category that gives the code its meaning, and a few details.
namespace error {

class Error;

// Turns the code of an error into a message text. Every concrete category is
// a single object, made on first use and alive until the process ends.
class Category
{
public:
    virtual ~Category() = default;
    // Tells the categories apart; stable across runs and builds.
    virtual quint64 id() const = 0;
    virtual QString message(const Error &error) const = 0;
};

// Between the interface and each concrete category: the id (the derived
// class's categoryId) and the single instance.
template<typename Derived>
class CategoryBase : public Category
{
public:
    quint64 id() const override { return Derived::categoryId; }

    static const Derived *instance()
    {
        static const Derived category;
        return &category;
    }
};

class Error
{
public:
    // No error: the empty category and code -1.
    Error();
    Error(int code, const Category *category);

    bool isError() const { return m_code != -1; }
    int code() const { return m_code; }
    const Category *category() const { return m_category; }
    quint64 categoryId() const { return m_category->id(); }
    QString message() const { return m_category->message(*this); }

    // An invalid variant when the detail is not set.
    QVariant detail(const QString &key) const { return m_details.value(key); }
    void setDetail(const QString &key, const QVariant &value) { m_details.insert(key, value); }
    const QMap<QString, QVariant> &details() const { return m_details; }

private:
    const Category *m_category;
    int m_code;
    QMap<QString, QVariant> m_details;
};

class EmptyCategory : public CategoryBase<EmptyCategory>
{
public:
    static constexpr quint64 categoryId = 0xa19c66205782feb7ULL;
    QString message(const Error &) const override { return QString(); }
};

// A failed run without a more specific reason.
class GenericCategory : public QObject, public CategoryBase<GenericCategory>
{
    Q_OBJECT
public:
    static constexpr quint64 categoryId = 0x0a1154e8b08e3f3bULL;
    QString message(const Error &) const override;
    static Error error();
};

// The checks made on G-code before and while it is sent.
class CommandCheckCategory : public QObject, public CategoryBase<CommandCheckCategory>
{
    Q_OBJECT
public:
    static constexpr quint64 categoryId = 0x9fa84647ef99fbe9ULL;
    // Subprogram calls nested too deep while the program runs; the details
    // "depth", "line" (from 1) and "label" complete the message.
    static constexpr int callNestingCode = 1;
    // A move under cutter radius correction whose tool is not in the tool
    // table; the detail "tool" names it.
    static constexpr int toolMissingCode = 2;
    // A line cutter radius correction cannot correct; the detail "reason"
    // says why, when known.
    static constexpr int radiusCorrectionCode = 3;
    // A line the controller's link will never take (a character it cannot
    // write, or longer than the receive buffer); the detail "refusal" says
    // why, "command" holds a weak reference to the command.
    static constexpr int refusedLineCode = 4;
    // A tool change (M6) bound to macros with no tool to change to: no T
    // word selected one since the last change.
    static constexpr int noToolRequestedCode = 5;
    // A tool change whose "$G" answer gave no units, distance or motion
    // mode: the program could not go on in its own after the change.
    static constexpr int parserStateUnknownCode = 6;
    // A tool change while the tool in the spindle is not known, which the
    // operator did not confirm: nothing of it was sent.
    static constexpr int toolUnknownCode = 7;
    // A run framed in millimetres while the controller's report units
    // (setting $13) are not known and could not be read: the feed it gives
    // back would be in the wrong units. Nothing of it was sent.
    static constexpr int reportUnitsUnknownCode = 8;
    QString message(const Error &error) const override;
    static Error error(int code);
};

} // namespace error

Q_DECLARE_METATYPE(error::Error)
