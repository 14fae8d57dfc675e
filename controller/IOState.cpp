#include "controller/IOState.h"

#include <QRegularExpressionMatch>
#include <QStringList>
#include <QVariant>

namespace controller {

namespace {

// A kind's names and their all-inactive states, built once. A fresh state
// object shares both maps until it is changed, so the parser can make one for
// every status line cheaply.
struct Table
{
    IOState::Indexes indexes;
    IOState::States states;

    void add(const QString &name, int index) { indexes.insert(name, index); }
    const Table &finish()
    {
        for (auto it = indexes.constBegin(); it != indexes.constEnd(); ++it)
            states.insert(it.key(), false);
        return *this;
    }
};

const Table &inputsTable()
{
    static const Table table = []() {
        Table t;
        const QList<QPair<const char *, int>> letters{
            {"X", 1}, {"X1", 1}, {"X2", 13}, {"Y", 2}, {"Y1", 2},  {"Z", 3},  {"A", 4},  {"B", 5},
            {"C", 6}, {"R", 7},  {"H", 8},   {"S", 9}, {"D", 10}, {"P", 11}, {"Y2", 13}, {"E", 15},
        };
        for (const auto &l : letters)
            t.add(QString::fromLatin1(l.first), l.second);
        for (int i = 1; i <= 40; ++i)
            t.add(QStringLiteral("I%1").arg(i), i);
        // One name per input index of the signal lists.
        for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 16})
            t.add(QStringLiteral("P%1").arg(i), i);
        for (int i = 1; i <= 2; ++i)
            t.add(QStringLiteral("AIN%1").arg(i), i);
        return t.finish();
    }();
    return table;
}

const Table &outputsTable()
{
    static const Table table = []() {
        Table t;
        t.add(QStringLiteral("S"), 1); // spindle on
        t.add(QStringLiteral("C"), 2); // spindle reverse
        t.add(QStringLiteral("M"), 3); // mist
        t.add(QStringLiteral("F"), 4); // flood
        for (int i = 1; i <= 16; ++i)
            t.add(QStringLiteral("O%1").arg(i), i);
        return t.finish();
    }();
    return table;
}

const Table &numberedTable(const char *prefix)
{
    static const Table inputs = [](){
        Table t;
        for (int i = 1; i <= 16; ++i)
            t.add(QStringLiteral("I%1").arg(i), i);
        return t.finish();
    }();
    static const Table outputs = [](){
        Table t;
        for (int i = 1; i <= 16; ++i)
            t.add(QStringLiteral("O%1").arg(i), i);
        return t.finish();
    }();
    return prefix[0] == 'I' ? inputs : outputs;
}

QByteArray propertyName(const QString &name)
{
    return name.toLower().toUtf8();
}

} // namespace

IOState::IOState(QObject *parent)
    : QObject(parent)
{
}

IOState::IOState(const IOState &other)
    : QObject(nullptr)
{
    assign(other);
}

void IOState::setActive(const QString &name)
{
    m_states.insert(name, true);
    setProperty(propertyName(name).constData(), 1);
}

void IOState::setActiveAll(const QStringList &names)
{
    for (const QString &name : names)
        setActive(name);
}

void IOState::setAnalogInput(int n, double value)
{
    const QString name = QStringLiteral("ain%1").arg(n);
    m_states.insert(name, true);
    setProperty(name.toUtf8().constData(), value);
}

IOState &IOState::assign(const IOState &other)
{
    if (m_states == other.m_states)
        return *this;
    m_indexes = other.m_indexes;
    m_states = other.m_states;
    // Only the properties scripts may already be reading are updated; a pin
    // that other reports but this object never had stays a state only.
    const QList<QByteArray> names = dynamicPropertyNames();
    for (const QByteArray &name : names) {
        const QVariant value = other.property(name.constData());
        setProperty(name.constData(), value.isValid() ? value : QVariant(0));
    }
    emit changed();
    return *this;
}

void IOState::clearStates()
{
    bool wasActive = false;
    for (auto it = m_states.begin(); it != m_states.end(); ++it) {
        wasActive = wasActive || it.value();
        it.value() = false;
        setProperty(propertyName(it.key()).constData(), 0);
    }
    if (wasActive)
        emit changed();
}

void IOState::resetStates()
{
    States states;
    for (auto it = m_indexes.constBegin(); it != m_indexes.constEnd(); ++it)
        states.insert(states.constEnd(), it.key(), false);
    m_states = states;
}

bool IOState::isActive(int index) const
{
    for (auto it = m_indexes.constBegin(); it != m_indexes.constEnd(); ++it) {
        if (it.value() == index && m_states.value(it.key(), false))
            return true;
    }
    return false;
}

QMap<int, QString> IOState::activeSignals() const
{
    QMap<int, QString> result;
    for (auto it = m_states.constBegin(); it != m_states.constEnd(); ++it) {
        const int index = m_indexes.value(it.key(), 0);
        auto found = result.find(index);
        if (found != result.end() && !found.value().isEmpty())
            continue;
        result.insert(index, it.value() ? it.key() : QString());
    }
    return result;
}

QString activeSignalsText(const IOState &state)
{
    const QMap<int, QString> active = state.activeSignals();
    return QStringList(active.values()).join(QLatin1Char(' ')).trimmed();
}

InputsState::InputsState()
{
    buildSignals();
    // resetStates(), with the all-inactive map shared with the table.
    m_states = inputsTable().states;
}

void InputsState::buildSignals()
{
    m_indexes = inputsTable().indexes;
}

OutputsState::OutputsState()
{
    buildSignals();
    // resetStates(), with the all-inactive map shared with the table.
    m_states = outputsTable().states;
}

void OutputsState::buildSignals()
{
    m_indexes = outputsTable().indexes;
}

BoardInputsState::BoardInputsState()
{
    buildSignals();
    // resetStates(), with the all-inactive map shared with the table.
    m_states = numberedTable("I").states;
}

void BoardInputsState::buildSignals()
{
    m_indexes = numberedTable("I").indexes;
}

BoardOutputsState::BoardOutputsState()
{
    buildSignals();
    // resetStates(), with the all-inactive map shared with the table.
    m_states = numberedTable("O").states;
}

void BoardOutputsState::buildSignals()
{
    m_indexes.clear();
    m_indexes = numberedTable("O").indexes;
}

} // namespace controller
