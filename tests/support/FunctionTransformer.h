#pragma once

#include "controller/run/CmdTransformer.h"

#include <QString>

#include <functional>

namespace testsupport {

// A command transformer made from a function, for pipelines under test.
class FunctionTransformer : public CmdTransformer
{
public:
    explicit FunctionTransformer(std::function<QString(const QString &)> f) : m_f(std::move(f)) {}
    QString transform(const QString &line) override { return m_f(line); }

private:
    std::function<QString(const QString &)> m_f;
};

} // namespace testsupport
