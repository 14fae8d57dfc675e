#include "core/Error.h"

namespace error {

namespace {
const int registered = qRegisterMetaType<Error>("error::Error");
}

Error::Error()
    : Error(-1, EmptyCategory::instance())
{
}

Error::Error(int code, const Category *category)
    : m_category(category ? category : EmptyCategory::instance())
    , m_code(code)
{
    Q_UNUSED(registered);
}

QString GenericCategory::message(const Error &) const
{
    return tr("Generic");
}

Error GenericCategory::error()
{
    return Error(0, instance());
}

QString CommandCheckCategory::message(const Error &error) const
{
    if (error.code() == 0)
        return tr("Bad subroutine repeat count");
    if (error.code() == callNestingCode)
        return tr("Subprogram calls nested more than %1 levels deep at line %2 (call of O%3): "
                  "a subprogram probably calls itself.")
            .arg(error.detail(QStringLiteral("depth")).toInt())
            .arg(error.detail(QStringLiteral("line")).toInt())
            .arg(error.detail(QStringLiteral("label")).toInt());
    if (error.code() == refusedLineCode)
        return error.detail(QStringLiteral("refusal")).toString();
    if (error.code() == toolMissingCode)
        return tr("Tool %1 is not in the tool table: the cutter radius correction (G41/G42) cannot offset the "
                  "path by its radius.")
            .arg(error.detail(QStringLiteral("tool")).toInt());
    if (error.code() == noToolRequestedCode)
        return tr("M6 without a tool to change to: no T word has selected one since the last tool change.");
    if (error.code() == parserStateUnknownCode)
        return tr("The tool change did not start: the controller's parser state gave no units, distance or motion "
                  "mode to go on with after the change.");
    if (error.code() == reportUnitsUnknownCode)
        return tr("The run did not start: the controller's report units (setting $13) are not known and could not "
                  "be read.");
    if (error.code() == toolUnknownCode)
        return tr("The tool change did not start: the tool in the spindle is not known. Set it with the tool change "
                  "panel's button, then start again.");
    if (error.code() == radiusCorrectionCode) {
        const QString reason = error.detail(QStringLiteral("reason")).toString();
        return reason.isEmpty() ? tr("The cutter radius correction cannot correct this line.")
                                : tr("The cutter radius correction cannot correct this line: %1").arg(reason);
    }
    return tr("Error");
}

Error CommandCheckCategory::error(int code)
{
    return Error(code, instance());
}

} // namespace error
